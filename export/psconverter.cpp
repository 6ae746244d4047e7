#include "export/psconverter.h"

#include <QFile>
#include <QtGlobal>

#include <Error.h>
#include <GlobalParams.h>
#include <PDFDoc.h>
#include <PSOutputDev.h>
#include <goo/GooString.h>

#include <memory>
#include <mutex>
#include <vector>

namespace {

void logPopplerError(ErrorCategory, Goffset position, const char *message)
{
    if (position >= 0)
        qDebug("poppler (%lld): %s", static_cast<long long>(position), message);
    else
        qDebug("poppler: %s", message);
}

// poppler's settings are one object for the whole process; it is made once
// and kept, so that conversions in several threads share it.
void ensureGlobalParams()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (!globalParams)
            globalParams = std::make_unique<GlobalParams>();
        setErrorCallback(logPopplerError);
    });
}

void writeToSink(void *stream, const char *data, size_t length)
{
    static_cast<PostScriptSink *>(stream)->write(data, length);
}

bool sinkFailed(void *stream)
{
    return static_cast<PostScriptSink *>(stream)->failed();
}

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

} // namespace

bool PostScript::convertToEps(const QString &pdfPath, int width, int height, PostScriptSink *sink, QString *reason)
{
    ensureGlobalParams();
    PDFDoc document(std::make_unique<GooString>(QFile::encodeName(pdfPath).toStdString()));
    if (!document.isOk() || document.getNumPages() != 1) {
        *reason = QStringLiteral("the drawn PDF cannot be read back");
        return false;
    }
    const PSForceRasterize rasterize = cannotBeTranslucent(&document) ? psNeverRasterize : psRasterizeWhenNeeded;
    {
        // Our PDF's page is the drawing: the EPS page is the same, with no
        // margins. The trailer is written when the device goes away.
        PSOutputDev output(writeToSink, sink, nullptr, &document, std::vector<int>{ 1 }, psModeEPS, width, height,
                           /*noCrop=*/false, /*duplex=*/false, 0, 0, width, height, rasterize);
        if (!output.isOk()) {
            *reason = QStringLiteral("PostScript conversion failed");
            return false;
        }
        document.displayPage(&output, 1, 72, 72, 0, /*useMediaBox=*/false, /*crop=*/true, /*printing=*/true,
                             sinkFailed, sink);
    }
    return !sink->failed();
}
