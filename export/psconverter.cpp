#include "export/psconverter.h"

#if MARULA_EPS_PUBLIC
#include "export/psconverterpublic.h"
#endif

#include <QFile>
#include <QtGlobal>

#if MARULA_EPS_PRIVATE
#include <Error.h>
#include <GfxFont.h>
#include <GfxState.h>
#include <GlobalParams.h>
#include <PDFDoc.h>
#include <PSOutputDev.h>
#include <goo/GooString.h>
#endif

#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace marula {

#if MARULA_EPS_PRIVATE

namespace {

void logPopplerError(ErrorCategory, Goffset position, const char *message)
{
    if (position >= 0)
        qDebug("PostScript::convertToEps: poppler (at byte %lld): %s", static_cast<long long>(position), message);
    else
        qDebug("PostScript::convertToEps: poppler: %s", message);
}

// poppler's settings are one object for the whole process; it is made once
// and kept, so that conversions in several threads share it. Where
// poppler-qt6 is linked too (for the tests' comparison), it drops the object
// when its last document closes and puts in its own error callback, so both
// are checked on every conversion.
void ensureGlobalParams()
{
    static std::mutex lock;
    const std::lock_guard<std::mutex> guard(lock);
    if (!globalParams)
        globalParams = std::make_unique<GlobalParams>();
    setErrorCallback(logPopplerError);
}

void writeToSink(void *stream, const char *data, size_t length)
{
    static_cast<PostScriptSink *>(stream)->write(data, length);
}

bool sinkFailed(void *stream)
{
    return static_cast<PostScriptSink *>(stream)->failed();
}

// Appends `x` as poppler's PostScript writer formats it: rounded to
// `decimals` places, trailing zeros and a bare point dropped, a rounded
// negative keeping its sign ("-0"), at most 64 characters; the same
// arithmetic, so that the output is the same to the byte.
void appendNumber(std::string *text, double x, int decimals)
{
    // Powers of ten up to 10^16 are exact doubles, as pow gives them.
    static constexpr double PowersOfTen[] = { 1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7, 1e8,
                                              1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16 };
    constexpr int Size = 65;
    char buffer[Size];
    const bool negative = x < 0;
    if (negative)
        x = -x;
    x = std::floor(x * (decimals >= 0 && decimals <= 16 ? PowersOfTen[decimals] : std::pow(10.0, decimals)) + 0.5);
    int i = Size;
    bool started = false;
    if (x < 1e15) {
        // Below 10^15, poppler's digit by digit division in doubles gives
        // exactly the integer quotients and remainders.
        auto n = static_cast<unsigned long long>(x);
        for (int j = 0; j < decimals; ++j) {
            const int digit = int(n % 10);
            n /= 10;
            if (started || digit != 0) {
                buffer[--i] = char('0' + digit);
                started = true;
            }
        }
        if (started)
            buffer[--i] = '.';
        do {
            buffer[--i] = char('0' + n % 10);
            n /= 10;
        } while (n != 0);
    } else {
        for (int j = 0; j < decimals && i > 1; ++j) {
            const double rest = std::floor(0.1 * (x + 0.5));
            const int digit = int(std::floor(x - 10 * rest + 0.5));
            if (started || digit != 0) {
                buffer[--i] = char('0' + digit);
                started = true;
            }
            x = rest;
        }
        if (i > 1 && started)
            buffer[--i] = '.';
        if (i > 1) {
            do {
                const double rest = std::floor(0.1 * (x + 0.5));
                const int digit = int(std::floor(x - 10 * rest + 0.5));
                buffer[--i] = char('0' + digit);
                x = rest;
            } while (i > 1 && x != 0);
        }
    }
    if (negative)
        buffer[--i] = '-';
    text->append(buffer + i, std::size_t(Size - i));
}

// The same, with more places for magnitudes below 0.1, so that small
// factors of a matrix keep six significant digits.
void appendSmallAwareNumber(std::string *text, double x, int decimals)
{
    double magnitude = std::fabs(x);
    while (magnitude < 0.1 && decimals < 16) {
        magnitude *= 10;
        ++decimals;
    }
    appendNumber(text, x, decimals);
}

// poppler's PostScript device with its busiest writers done directly:
// poppler formats every number of a path, colour or matrix through its
// general formatter, which parses the format string anew each time and is
// then most of the conversion. These overrides write the same text, to the
// byte, for what they handle: level 2 output of pages without patterns or
// Type 3 fonts (the state poppler keeps for those is not touched here), the
// pages cannotBeTranslucent accepts.
class DirectPSOutputDev : public PSOutputDev
{
public:
    DirectPSOutputDev(PostScriptSink *sink, PDFDoc *document, int width, int height)
        : PSOutputDev(writeToSink, sink, nullptr, document, std::vector<int>{ 1 }, psModeEPS, width, height,
                      /*noCrop=*/false, /*duplex=*/false, 0, 0, width, height, psNeverRasterize)
        , m_sink(sink)
    {
    }

    void stroke(GfxState *state) override { writePath(state->getPath(), "S\n"); }
    void fill(GfxState *state) override { writePath(state->getPath(), "f\n"); }
    void eoFill(GfxState *state) override { writePath(state->getPath(), "f*\n"); }

    void updateFillColor(GfxState *state) override
    {
        if (state->getFillColorSpace()->getMode() == csPattern)
            PSOutputDev::updateFillColor(state);
        else
            writeColor(state->getFillColorSpace(), state->getFillColor(), "] sc\n");
    }

    void updateStrokeColor(GfxState *state) override
    {
        if (state->getStrokeColorSpace()->getMode() == csPattern)
            PSOutputDev::updateStrokeColor(state);
        else
            writeColor(state->getStrokeColorSpace(), state->getStrokeColor(), "] SC\n");
    }

    void updateCTM(GfxState *, double m11, double m12, double m21, double m22, double m31, double m32) override
    {
        m_text.assign(1, '[');
        for (const double value : { m11, m12, m21, m22, m31, m32 }) {
            if (m_text.size() > 1)
                m_text += ' ';
            appendSmallAwareNumber(&m_text, value, 6);
        }
        m_text += "] cm\n";
        put();
    }

    void updateLineWidth(GfxState *state) override { writeNumberOperator(state->getLineWidth(), " w\n"); }
    void updateMiterLimit(GfxState *state) override { writeNumberOperator(state->getMiterLimit(), " M\n"); }
    void updateLineJoin(GfxState *state) override { writeIntegerOperator(state->getLineJoin(), " j\n"); }
    void updateLineCap(GfxState *state) override { writeIntegerOperator(state->getLineCap(), " J\n"); }
    void updateFlatness(GfxState *state) override { writeIntegerOperator(state->getFlatness(), " i\n"); }

    void updateLineDash(GfxState *state) override
    {
        double start;
        const std::vector<double> &dash = state->getLineDash(&start);
        m_text.assign(1, '[');
        for (std::size_t i = 0; i < dash.size(); ++i) {
            appendNumber(&m_text, dash[i] < 0 ? 0 : dash[i], 6);
            if (i + 1 < dash.size())
                m_text += ' ';
        }
        m_text += "] ";
        appendNumber(&m_text, start, 6);
        m_text += " d\n";
        put();
    }

    void updateFillOverprint(GfxState *state) override
    {
        m_text = state->getFillOverprint() ? "true op\n" : "false op\n";
        put();
    }

    void updateStrokeOverprint(GfxState *state) override
    {
        m_text = state->getStrokeOverprint() ? "true OP\n" : "false OP\n";
        put();
    }

    void updateCharSpace(GfxState *state) override { writeNumberOperator(state->getCharSpace(), " Tc\n"); }
    void updateRender(GfxState *state) override { writeIntegerOperator(state->getRender(), " Tr\n"); }
    void updateRise(GfxState *state) override { writeNumberOperator(state->getRise(), " Ts\n"); }
    void updateWordSpace(GfxState *state) override { writeNumberOperator(state->getWordSpace(), " Tw\n"); }

    void updateHorizScaling(GfxState *state) override
    {
        const double scaling = state->getHorizScaling();
        writeNumberOperator(std::fabs(scaling) < 0.01 ? 0.01 : scaling, " Tz\n");
    }

    void updateTextPos(GfxState *state) override
    {
        m_text.clear();
        point(state->getLineX(), state->getLineY());
        m_text += " Td\n";
        put();
    }

    void updateTextShift(GfxState *state, double shift) override
    {
        writeNumberOperator(shift, state->getFont()->getWMode() ? " TJmV\n" : " TJm\n");
    }

    void updateTextMat(GfxState *state) override
    {
        const double *matrix = state->getTextMat();
        // A singular (or nearly singular) matrix is replaced by a tiny one.
        if (std::fabs(matrix[0] * matrix[3] - matrix[1] * matrix[2]) < 0.00001) {
            m_text = "[0.00001 0 0 0.00001 ";
        } else {
            m_text.assign(1, '[');
            for (int i = 0; i < 4; ++i) {
                appendNumber(&m_text, matrix[i], 6);
                m_text += ' ';
            }
        }
        point(matrix[4], matrix[5]);
        m_text += "] Tm\n";
        put();
    }

private:
    void writeNumberOperator(double value, const char *name)
    {
        m_text.clear();
        appendNumber(&m_text, value, 6);
        m_text += name;
        put();
    }

    void writeIntegerOperator(int value, const char *name)
    {
        m_text = std::to_string(value);
        m_text += name;
        put();
    }

    void put() { m_sink->write(m_text.data(), m_text.size()); }

    void point(double x, double y)
    {
        appendNumber(&m_text, x, 6);
        m_text += ' ';
        appendNumber(&m_text, y, 6);
    }

    void writeColor(GfxColorSpace *space, const GfxColor *color, const char *end)
    {
        m_text.assign(1, '[');
        for (int i = 0; i < space->getNComps(); ++i) {
            if (i > 0)
                m_text += ' ';
            appendNumber(&m_text, colToDbl(color->c[i]), 4);
        }
        m_text += end;
        put();
    }

    // A path as poppler writes it: a closed axis-parallel four-sided
    // subpath alone as "re", anything else as moves, lines, curves and
    // closes; then the painting operator.
    void writePath(const GfxPath *path, const char *paint)
    {
        m_text.clear();
        const int count = path->getNumSubpaths();
        if (count == 1 && path->getSubpath(0)->getNumPoints() == 5) {
            const GfxSubpath *sub = path->getSubpath(0);
            const double x0 = sub->getX(0), y0 = sub->getY(0);
            const double x1 = sub->getX(1), y1 = sub->getY(1);
            const double x2 = sub->getX(2), y2 = sub->getY(2);
            const double x3 = sub->getX(3), y3 = sub->getY(3);
            if (sub->getX(4) == x0 && sub->getY(4) == y0) {
                if (x0 == x1 && x2 == x3 && y0 == y3 && y1 == y2) {
                    writeRectangle(x0 < x2 ? x0 : x2, y0 < y1 ? y0 : y1, std::fabs(x2 - x0), std::fabs(y1 - y0), paint);
                    return;
                }
                if (x0 == x3 && x1 == x2 && y0 == y1 && y2 == y3) {
                    writeRectangle(x0 < x1 ? x0 : x1, y0 < y2 ? y0 : y2, std::fabs(x1 - x0), std::fabs(y2 - y0), paint);
                    return;
                }
            }
        }
        for (int i = 0; i < count; ++i) {
            const GfxSubpath *sub = path->getSubpath(i);
            const int points = sub->getNumPoints();
            point(sub->getX(0), sub->getY(0));
            m_text += " m\n";
            int j = 1;
            while (j < points) {
                if (sub->getCurve(j)) {
                    point(sub->getX(j), sub->getY(j));
                    m_text += ' ';
                    point(sub->getX(j + 1), sub->getY(j + 1));
                    m_text += ' ';
                    point(sub->getX(j + 2), sub->getY(j + 2));
                    m_text += " c\n";
                    j += 3;
                } else {
                    point(sub->getX(j), sub->getY(j));
                    m_text += " l\n";
                    ++j;
                }
            }
            if (sub->isClosed())
                m_text += "h\n";
        }
        m_text += paint;
        put();
    }

    void writeRectangle(double x, double y, double width, double height, const char *paint)
    {
        point(x, y);
        m_text += ' ';
        point(width, height);
        m_text += " re\n";
        m_text += paint;
        put();
    }

    PostScriptSink *m_sink;
    std::string m_text;
};

// A key a dictionary does not have looks up as null.
bool isAbsent(const Object &value)
{
    return value.isNone() || value.isNull();
}

bool isAbsentOrOne(const Object &value)
{
    return isAbsent(value) || (value.isNum() && value.getNum() == 1);
}

// True when nothing the page's resources name can make it translucent: every
// graphics state is opaque with the normal blend mode and no soft mask, and
// there are no patterns, shadings, images or forms, nor Type 3 fonts (which
// bring resources of their own). Transparency can only enter a page through
// these, so such a page never needs to be rasterized, and poppler's pre-scan
// of the whole page, which only looks for transparency, can be skipped. Our
// PDF writer names an opaque graphics state and empty pattern and image
// dictionaries for every drawing without translucent colours.
bool cannotBeTranslucent(PDFDoc *document)
{
    Page *page = document->getPage(1);
    Dict *resources = page ? page->getResourceDict() : nullptr;
    if (!resources)
        return true;
    const auto isEmpty = [resources](const char *key) {
        const Object dict = resources->lookup(key);
        return isAbsent(dict) || (dict.isDict() && dict.getDict()->getLength() == 0);
    };
    if (!isEmpty("Pattern") || !isEmpty("Shading") || !isEmpty("XObject"))
        return false;

    const Object states = resources->lookup("ExtGState");
    if (states.isDict()) {
        Dict *dict = states.getDict();
        for (int i = 0; i < dict->getLength(); ++i) {
            const Object state = dict->getVal(i);
            if (!state.isDict())
                return false;
            const Object blend = state.dictLookup("BM");
            const Object softMask = state.dictLookup("SMask");
            if (!isAbsentOrOne(state.dictLookup("CA")) || !isAbsentOrOne(state.dictLookup("ca"))
                || !(isAbsent(blend) || blend.isName("Normal") || blend.isName("Compatible"))
                || !(isAbsent(softMask) || softMask.isName("None")))
                return false;
        }
    } else if (!isEmpty("ExtGState")) {
        return false;
    }

    const Object fonts = resources->lookup("Font");
    if (fonts.isDict()) {
        Dict *dict = fonts.getDict();
        for (int i = 0; i < dict->getLength(); ++i) {
            const Object font = dict->getVal(i);
            if (!font.isDict() || font.dictLookup("Subtype").isName("Type3"))
                return false;
        }
    } else if (!isEmpty("Font")) {
        return false;
    }
    return true;
}

bool convertPrivately(const QString &pdfPath, int width, int height, PostScriptSink *sink, QString *reason,
                      PostScript::Writers writers, PostScript::Writers *used)
{
    using PostScript::Writers;
    ensureGlobalParams();
    PDFDoc document(std::make_unique<GooString>(QFile::encodeName(pdfPath).toStdString()));
    if (!document.isOk() || document.getNumPages() != 1) {
        *reason = QStringLiteral("the drawn PDF cannot be read back");
        return false;
    }
    {
        // Our PDF's page is the drawing: the EPS page is the same, with no
        // margins. The trailer is written when the device goes away.
        std::unique_ptr<PSOutputDev> output;
        const bool direct = writers == Writers::Direct && cannotBeTranslucent(&document);
        if (used)
            *used = direct ? Writers::Direct : Writers::Poppler;
        if (direct)
            output = std::make_unique<DirectPSOutputDev>(sink, &document, width, height);
        else
            output = std::make_unique<PSOutputDev>(writeToSink, sink, nullptr, &document, std::vector<int>{ 1 },
                                                   psModeEPS, width, height, /*noCrop=*/false, /*duplex=*/false, 0,
                                                   0, width, height, psRasterizeWhenNeeded);
        if (!output->isOk()) {
            *reason = QStringLiteral("PostScript conversion failed");
            return false;
        }
        document.displayPage(output.get(), 1, 72, 72, 0, /*useMediaBox=*/false, /*crop=*/true, /*printing=*/true,
                             sinkFailed, sink);
    }
    return !sink->failed();
}

} // namespace
#endif

bool PostScript::isBuilt(Writers writers)
{
    switch (writers) {
    case Writers::Direct:
    case Writers::Poppler:
        return MARULA_EPS_PRIVATE;
    case Writers::Public:
        return MARULA_EPS_PUBLIC;
    }
    return false;
}

bool PostScript::convertToEps(const QString &pdfPath, int width, int height, PostScriptSink *sink, QString *reason,
                              Writers writers, Writers *used)
{
#if MARULA_EPS_PRIVATE
    if (writers != Writers::Public)
        return convertPrivately(pdfPath, width, height, sink, reason, writers, used);
#else
    // Without the private converter the public one does all the work.
    writers = Writers::Public;
#endif
    if (used)
        *used = writers;
#if MARULA_EPS_PUBLIC
    return ::marula::PostScript::convertToEpsPublic(pdfPath, width, height, sink, reason);
#else
    Q_UNUSED(pdfPath)
    Q_UNUSED(width)
    Q_UNUSED(height)
    Q_UNUSED(sink)
    *reason = QStringLiteral("this build has no poppler-qt6 converter");
    return false;
#endif
}

} // namespace marula
