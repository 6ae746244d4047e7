#include "pnml/libxmlreader.h"

#include "pnml/pnmlattributes.h"
#include "pnml/pnmlhandler.h"

#include <QIODevice>
#include <QStringDecoder>

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlversion.h>

// Driver::line() and column() read the parser context's current input
// (line, col, cur, end): libxml2's internal layout, checked with the
// releases below. For another release, check those two functions against
// it, then widen this range and the one in cmake/dependencies.cmake.
#if LIBXML_VERSION < 20900 || LIBXML_VERSION >= 21400
#error "libxml2 is not a release whose parser context the PNML reader was checked against (2.9 to 2.13): see Driver::line() and column()"
#endif

#include <algorithm>
#include <cstring>
#include <optional>

namespace marula {

namespace {

// Appends UTF-8 text to `out`. Markup and most texts of a net are ASCII,
// which is widened in place; anything else takes the full decoder.
void appendUtf8(QString &out, const char *text, qsizetype length)
{
    const qsizetype start = out.size();
    out.resize(start + length);
    char16_t *to = reinterpret_cast<char16_t *>(out.data()) + start;
    for (qsizetype i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            out.resize(start + i);
            out.append(QString::fromUtf8(text + i, length - i));
            return;
        }
        to[i] = c;
    }
}

// libxml2's own words for the faults QXmlStreamReader named otherwise are
// replaced by the texts users (and their scripts) already know.
QString messageFor(const xmlError &error)
{
    switch (error.code) {
    case XML_ERR_DOCUMENT_EMPTY:
    case XML_ERR_DOCUMENT_END:
    case XML_ERR_TAG_NOT_FINISHED:
        return QStringLiteral("Premature end of document.");
    case XML_ERR_TAG_NAME_MISMATCH:
        return QStringLiteral("Opening and ending tag mismatch.");
    case XML_ERR_INVALID_ENCODING:
        return QStringLiteral("Encountered incorrectly encoded content.");
    case XML_ERR_ENTITY_LOOP:
        return QStringLiteral("Entities expand to too much text (an entity loop or an entity bomb).");
    case XML_ERR_UNSUPPORTED_ENCODING:
        return QStringLiteral("The file is written in an encoding that cannot be read (%1).")
            .arg(QString::fromUtf8(error.str1 ? error.str1 : "unknown").trimmed());
    default:
        break;
    }
    // Two of libxml2's texts make no sense to a user; they are put in ours.
    const char *text = error.message ? error.message : "";
    if (std::strstr(text, "indicate encoding")) {
        return QStringLiteral("Bytes that are not valid in the file's encoding (the XML declaration must name "
                              "the encoding the file is written in).");
    }
    if (std::strstr(text, "Huge input lookup"))
        return QStringLiteral("A single name, value or run of text is longer than the XML parser accepts.");
    // "Attribute id redefined\n" reads as "Attribute id redefined."
    QString message = QString::fromUtf8(error.message ? error.message : "Malformed XML").trimmed();
    if (!message.isEmpty() && !message.endsWith(QLatin1Char('.')))
        message.append(QLatin1Char('.'));
    if (!message.isEmpty())
        message[0] = message.at(0).toUpper();
    return message;
}

// The document's bytes as the parser is fed them. libxml2 recognises UTF-32
// (UCS-4) only by a first "<" and decodes only its big-endian form; a
// document in UTF-32 of either byte order, with or without a byte order
// mark, is handed over as UTF-8 instead, its encoding declaration ignored.
class DocumentInput
{
public:
    explicit DocumentInput(QIODevice *device) : m_device(device) { }

    // Reads the first bytes, which tell the encoding, into `data` (at least
    // `size` of them unless the document is shorter); the count read.
    qint64 start(char *data, qint64 size);
    qint64 read(char *data, qint64 maxSize);
    bool transcodes() const { return m_decoder.has_value(); }
    bool badlyEncoded() const { return m_badlyEncoded; }

private:
    qint64 readRaw(char *data, qint64 size);
    qint64 takePending(char *data, qint64 maxSize);

    QIODevice *m_device;
    std::optional<QStringDecoder> m_decoder;
    QByteArray m_pending;
    qsizetype m_pendingStart = 0;
    qint64 m_rawLength = 0;
    bool m_badlyEncoded = false;
};

qint64 DocumentInput::readRaw(char *data, qint64 size)
{
    qint64 length = 0;
    while (length < size) {
        const qint64 read = m_device->read(data + length, size - length);
        if (read <= 0)
            break;
        length += read;
    }
    return length;
}

qint64 DocumentInput::start(char *data, qint64 size)
{
    const qint64 length = readRaw(data, 4);
    const QByteArrayView first(data, length);
    const bool bigEndian = first == QByteArrayView("\0\0\xfe\xff", 4) || first == QByteArrayView("\0\0\0<", 4);
    const bool littleEndian = first == QByteArrayView("\xff\xfe\0\0", 4) || first == QByteArrayView("<\0\0\0", 4);
    if (!bigEndian && !littleEndian)
        return length;
    m_decoder.emplace(bigEndian ? QStringDecoder::Utf32BE : QStringDecoder::Utf32LE);
    m_rawLength = length;
    m_pending = QString(m_decoder->decode(first)).toUtf8();
    return read(data, size);
}

qint64 DocumentInput::takePending(char *data, qint64 maxSize)
{
    const qint64 length = std::min<qint64>(maxSize, m_pending.size() - m_pendingStart);
    std::memcpy(data, m_pending.constData() + m_pendingStart, std::size_t(length));
    m_pendingStart += length;
    return length;
}

qint64 DocumentInput::read(char *data, qint64 maxSize)
{
    if (!m_decoder)
        return m_device->read(data, maxSize);
    // A piece of the input may end inside a character and so decode to
    // nothing yet.
    while (m_pendingStart == m_pending.size()) {
        m_pending.resize(0);
        m_pendingStart = 0;
        QByteArray raw(maxSize, Qt::Uninitialized);
        const qint64 read = m_device->read(raw.data(), maxSize);
        if (read < 0 || (read == 0 && m_rawLength % 4 != 0)) {
            // A last character cut off is as bad as a wrong one.
            m_badlyEncoded = read == 0;
            return -1;
        }
        if (read == 0)
            return 0;
        m_rawLength += read;
        raw.truncate(read);
        m_pending = QString(m_decoder->decode(raw)).toUtf8();
        if (m_decoder->hasError()) {
            m_badlyEncoded = true;
            return -1;
        }
    }
    return takePending(data, maxSize);
}

class Driver : public PnmlLocator
{
public:
    explicit Driver(PnmlHandler *handler) : m_handler(handler) { }

    bool run(QIODevice *device, PnmlXmlFailure *failure);

    qint64 line() const override { return m_context && m_context->input ? m_context->input->line : 0; }
    qint64 column() const override
    {
        if (!m_context || !m_context->input)
            return 0;
        const xmlParserInputPtr input = m_context->input;
        // Inside a start tag the parser still stands on its "/>" or ">".
        qint64 past = 0;
        if (m_inStartTag && input->cur < input->end)
            past = *input->cur == '/' ? 2 : (*input->cur == '>' ? 1 : 0);
        return input->col + past;
    }

private:
    static void startElement(void *context, const xmlChar *localName, const xmlChar *prefix, const xmlChar *,
                             int, const xmlChar **, int attributeCount, int, const xmlChar **attributes);
    static void endElement(void *context, const xmlChar *localName, const xmlChar *prefix, const xmlChar *);
    static void characters(void *context, const xmlChar *text, int length);
    static void entityDeclaration(void *context, const xmlChar *name, int type, const xmlChar *publicId,
                                  const xmlChar *systemId, xmlChar *content);
    static void error(void *context, xmlErrorPtr error);
    static void internalSubset(void *context, const xmlChar *name, const xmlChar *externalId,
                               const xmlChar *systemId);
    void failOnStatus(int status);

    // The element's name as written, prefix included (names are matched
    // without namespace processing).
    QStringView qualifiedName(const xmlChar *localName, const xmlChar *prefix);
    void stopped();

    // The driver of a callback. libxml2 also calls back with contexts that
    // are not ours (from inside the creation of ours, before anything of
    // ours is set on it, and for entity texts, which get contexts of their
    // own), so the context is not asked: callbacks only come while run()
    // is on the stack, and run() registers its driver for its thread.
    static Driver *running();

    PnmlHandler *m_handler;
    xmlParserCtxtPtr m_context = nullptr;
    bool m_inStartTag = false;
    bool m_failed = false;
    PnmlXmlFailure m_failure;
    PnmlAttributes m_attributes;
    QString m_name;
    QString m_text;
};

thread_local Driver *t_running = nullptr;

Driver *Driver::running()
{
    return t_running;
}

// Registers a driver as the one its thread's callbacks go to, for as long
// as it runs.
class RunningDriver
{
public:
    explicit RunningDriver(Driver *driver) : m_previous(t_running) { t_running = driver; }
    ~RunningDriver() { t_running = m_previous; }
    RunningDriver(const RunningDriver &) = delete;
    RunningDriver &operator=(const RunningDriver &) = delete;

private:
    Driver *m_previous;
};

QStringView Driver::qualifiedName(const xmlChar *localName, const xmlChar *prefix)
{
    m_name.resize(0);
    if (prefix) {
        appendUtf8(m_name, reinterpret_cast<const char *>(prefix), qsizetype(std::strlen(reinterpret_cast<const char *>(prefix))));
        m_name.append(QLatin1Char(':'));
    }
    appendUtf8(m_name, reinterpret_cast<const char *>(localName), qsizetype(std::strlen(reinterpret_cast<const char *>(localName))));
    return m_name;
}

void Driver::stopped()
{
    if (!m_failed) {
        m_failed = true;
        m_failure.line = line();
        m_failure.column = column();
        m_failure.message = QString();
    }
    xmlStopParser(m_context);
}

void Driver::startElement(void *, const xmlChar *localName, const xmlChar *prefix, const xmlChar *, int,
                          const xmlChar **, int attributeCount, int, const xmlChar **attributes)
{
    Driver *self = running();
    if (self->m_failed)
        return;
    PnmlAttributes &list = self->m_attributes;
    list.clear();
    // Five pointers per attribute: local name, prefix, URI, value, value end.
    for (int i = 0; i < attributeCount; ++i) {
        const xmlChar **attribute = attributes + 5 * i;
        // Prefixed attributes name nothing the reader looks for.
        if (attribute[1])
            continue;
        const char *name = reinterpret_cast<const char *>(attribute[0]);
        const xmlChar *value = attribute[3];
        int length = int(attribute[4] - value);
        // Decoded straight into the list's buffer.
        QString &buffer = list.valueBuffer();
        const qsizetype begin = buffer.size();
        // References to entities of the document's own DTD are left in
        // attribute values for a tree to resolve; resolved here instead,
        // within libxml2's limits on expansion.
        if (std::memchr(value, '&', std::size_t(length))) {
            xmlChar *decoded = xmlStringLenDecodeEntities(self->m_context, value, length, XML_SUBSTITUTE_REF, 0, 0, 0);
            if (!decoded)
                return;
            appendUtf8(buffer, reinterpret_cast<const char *>(decoded),
                       qsizetype(std::strlen(reinterpret_cast<const char *>(decoded))));
            xmlFree(decoded);
        } else {
            appendUtf8(buffer, reinterpret_cast<const char *>(value), length);
        }
        list.appendDecoded(name, qsizetype(std::strlen(name)), begin);
    }
    self->m_inStartTag = true;
    const bool goOn = self->m_handler->startElement(self->qualifiedName(localName, prefix), list);
    if (!goOn)
        self->stopped();
    self->m_inStartTag = false;
}

void Driver::endElement(void *, const xmlChar *localName, const xmlChar *prefix, const xmlChar *)
{
    Driver *self = running();
    if (self->m_failed)
        return;
    if (!self->m_handler->endElement(self->qualifiedName(localName, prefix)))
        self->stopped();
}

void Driver::characters(void *, const xmlChar *text, int length)
{
    Driver *self = running();
    if (self->m_failed || !self->m_handler->collectsText())
        return;
    self->m_text.resize(0);
    appendUtf8(self->m_text, reinterpret_cast<const char *>(text), length);
    if (!self->m_handler->characters(self->m_text))
        self->stopped();
}

void Driver::entityDeclaration(void *context, const xmlChar *name, int type, const xmlChar *publicId,
                               const xmlChar *systemId, xmlChar *content)
{
    // Recorded, so that references to it read as its text (or as nothing,
    // for an entity of another file, which is never loaded).
    xmlSAX2EntityDecl(context, name, type, publicId, systemId, content);
    Driver *self = running();
    if (type == XML_EXTERNAL_GENERAL_PARSED_ENTITY || type == XML_EXTERNAL_GENERAL_UNPARSED_ENTITY)
        self->m_handler->externalEntityDeclared(QString::fromUtf8(reinterpret_cast<const char *>(name)));
}

void Driver::internalSubset(void *context, const xmlChar *name, const xmlChar *externalId, const xmlChar *systemId)
{
    xmlSAX2InternalSubset(context, name, externalId, systemId);
    Driver *self = running();
    if (systemId || externalId) {
        const xmlChar *where = systemId ? systemId : externalId;
        self->m_handler->externalDtdIgnored(QString::fromUtf8(reinterpret_cast<const char *>(where)));
    }
}

void Driver::error(void *, xmlErrorPtr error)
{
    Driver *self = running();
    // Warnings and namespace errors (an undeclared prefix) do not keep a
    // file from reading; the first fatal error ends the parse.
    if (!self || !error || error->level != XML_ERR_FATAL || self->m_failed)
        return;
    self->m_failed = true;
    // An entity's text is parsed by a context of its own, which counts lines
    // and columns in that text: the user is shown the reference instead.
    // A fault found while our context is made (the encoding the first bytes
    // announce) has its own place.
    const bool inEntity = self->m_context && error->ctxt && error->ctxt != self->m_context;
    self->m_failure.line = inEntity ? self->line() : error->line;
    self->m_failure.column = inEntity ? self->column() : error->int2;
    self->m_failure.message = messageFor(*error);
}

// libxml2 reports a few faults only through its generic channel, which
// prints to stderr; those are caught by their status instead (see run).
void ignoreGenericError(void *, const char *, ...) { }

void Driver::failOnStatus(int status)
{
    // Bytes that do not fit the document's encoding stop the parser with this
    // status, or with a negative one when the decoder itself gave up, and no
    // call of the error handler; without this check the net read so far (or
    // nothing at all) would pass for the whole file.
    if (m_failed || (status != XML_ERR_INVALID_ENCODING && status >= 0))
        return;
    m_failed = true;
    m_failure.line = line();
    m_failure.column = column();
    m_failure.message = QStringLiteral("Encountered incorrectly encoded content.");
}

bool Driver::run(QIODevice *device, PnmlXmlFailure *failure)
{
    const RunningDriver registration(this);
    xmlSetGenericErrorFunc(nullptr, &ignoreGenericError);
    xmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    // The defaults keep the document's DTD (its entities); everything that
    // would build a tree, load a file or report what the reader ignores is
    // switched off.
    xmlSAXVersion(&sax, 2);
    sax.startElementNs = &Driver::startElement;
    sax.endElementNs = &Driver::endElement;
    sax.characters = &Driver::characters;
    sax.ignorableWhitespace = &Driver::characters;
    sax.cdataBlock = &Driver::characters;
    sax.entityDecl = &Driver::entityDeclaration;
    sax.internalSubset = &Driver::internalSubset;
    sax.serror = &Driver::error;
    sax.error = nullptr;
    sax.warning = nullptr;
    sax.fatalError = nullptr;
    sax.comment = nullptr;
    sax.processingInstruction = nullptr;
    sax.reference = nullptr;
    sax.externalSubset = nullptr;
    sax.resolveEntity = nullptr;
    sax.startElement = nullptr;
    sax.endElement = nullptr;

    // The first bytes tell the encoding (a byte order mark, UTF-16 without
    // one); the parser needs four of them at its creation.
    constexpr qint64 ChunkSize = 256 * 1024;
    QByteArray chunk(ChunkSize, Qt::Uninitialized);
    DocumentInput input(device);
    const qint64 length = input.start(chunk.data(), 4);
    m_context = xmlCreatePushParserCtxt(&sax, nullptr, chunk.constData(), int(length), nullptr);
    if (!m_context) {
        failure->message = QStringLiteral("Out of memory.");
        return false;
    }
    xmlCtxtUseOptions(m_context, XML_PARSE_NONET | (input.transcodes() ? XML_PARSE_IGNORE_ENC : 0));
    m_handler->setLocator(this);

    qint64 read = 0;
    while (!m_failed && (read = input.read(chunk.data(), ChunkSize)) > 0)
        failOnStatus(xmlParseChunk(m_context, chunk.constData(), int(read), 0));
    if (input.badlyEncoded())
        failOnStatus(XML_ERR_INVALID_ENCODING);
    if (!m_failed)
        failOnStatus(xmlParseChunk(m_context, nullptr, 0, 1));

    m_handler->setLocator(nullptr);
    if (m_context->myDoc)
        xmlFreeDoc(m_context->myDoc);
    m_context->myDoc = nullptr;
    xmlFreeParserCtxt(m_context);
    m_context = nullptr;
    if (m_failed)
        *failure = m_failure;
    return !m_failed;
}

} // namespace

bool readXml(QIODevice *device, PnmlHandler *handler, PnmlXmlFailure *failure)
{
    Driver driver(handler);
    return driver.run(device, failure);
}

} // namespace marula
