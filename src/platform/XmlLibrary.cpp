#include "platform/XmlLibrary.h"

#include <mutex>

#include <libxml/SAX2.h>
#include <libxml/globals.h>

namespace XmlLibrary {

void initialize()
{
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

namespace {

// The unstructured messages repeat the structured ones that IssueCapture keeps.
void ignoreGenericMessage(void*, const char*, ...) {}

} // namespace

IssueCapture::IssueCapture()
{
    initialize();
    // Both hooks are per thread in libxml2, so a capture on one thread leaves the others alone.
    m_oldStructured = xmlStructuredError;
    m_oldStructuredContext = xmlStructuredErrorContext;
    m_oldGeneric = xmlGenericError;
    m_oldGenericContext = xmlGenericErrorContext;
    xmlSetStructuredErrorFunc(this, &IssueCapture::collect);
    xmlSetGenericErrorFunc(nullptr, &ignoreGenericMessage);
}

IssueCapture::~IssueCapture()
{
    xmlSetStructuredErrorFunc(m_oldStructuredContext, m_oldStructured);
    xmlSetGenericErrorFunc(m_oldGenericContext, m_oldGeneric);
}

bool IssueCapture::hasErrors() const
{
    for (const XmlIssue& issue : issues) {
        if (!issue.isWarning)
            return true;
    }
    return false;
}

void IssueCapture::collect(void* data, xmlErrorPtr error)
{
    auto* capture = static_cast<IssueCapture*>(data);
    if (!capture || !error)
        return;
    // A hostile document can raise one message per byte; a few hundred say all there is to say.
    constexpr qsizetype maxIssues = 200;
    if (capture->issues.size() >= maxIssues)
        return;
    XmlIssue issue;
    issue.line = error->line > 0 ? error->line : 0;
    issue.message = QString::fromUtf8(error->message ? error->message : "unknown XML error").trimmed();
    issue.isWarning = error->level == XML_ERR_WARNING;
    capture->issues.append(issue);
}

namespace {

// What the parser's callbacks find in its _private slot (also in the contexts the library makes for
// entity contents, which share it).
struct ParseState
{
    IssueCapture* capture;
    ElementHook* hook;
    xmlParserCtxtPtr parser; // the document's own parser
};

// External entities, external DTD subsets and XIncludes all come through here: nothing is ever loaded.
xmlParserInputPtr refuseExternal(void* ctx, const xmlChar* publicId, const xmlChar* systemId)
{
    Q_UNUSED(publicId);
    auto* parser = static_cast<xmlParserCtxtPtr>(ctx);
    auto* state = parser ? static_cast<ParseState*>(parser->_private) : nullptr;
    auto* capture = state ? state->capture : nullptr;
    if (capture) {
        XmlIssue issue;
        issue.line = parser->input ? parser->input->line : 0;
        issue.message =
            QStringLiteral("refused to load the external resource \"%1\"").arg(toQString(systemId));
        capture->issues.append(issue);
    }
    return nullptr;
}

void startElementHooked(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                        int namespaceCount, const xmlChar** namespaces, int attributeCount, int defaultedCount,
                        const xmlChar** attributes)
{
    auto* parser = static_cast<xmlParserCtxtPtr>(ctx);
    const xmlNodePtr parent = parser->node;
    xmlSAX2StartElementNs(ctx, localname, prefix, uri, namespaceCount, namespaces, attributeCount,
                          defaultedCount, attributes);
    const auto* state = static_cast<const ParseState*>(parser->_private);
    // Only the document's own elements, not those of an entity's content parsed on the side.
    if (parser == state->parser && parser->node && parser->node != parent &&
        parser->node->type == XML_ELEMENT_NODE)
        state->hook->made(state->hook->context, parser->myDoc, parser->node);
}

void referenceHooked(void* ctx, const xmlChar* name)
{
    xmlSAX2Reference(ctx, name);
    static_cast<const ParseState*>(static_cast<xmlParserCtxtPtr>(ctx)->_private)->hook->sawReference = true;
}

} // namespace

xmlDocPtr parseSafely(const QByteArray& data, bool recover, const char* forcedEncoding, IssueCapture& capture,
                      bool* repaired, ElementHook* hook)
{
    initialize();
    if (repaired)
        *repaired = false;
    xmlParserCtxtPtr parser = xmlNewParserCtxt();
    if (!parser)
        return nullptr;
    parser->sax->resolveEntity = refuseExternal;
    ParseState state{&capture, hook, parser};
    parser->_private = &state;
    if (hook && hook->made && parser->sax->startElementNs == &xmlSAX2StartElementNs &&
        parser->sax->reference == &xmlSAX2Reference) {
        parser->sax->startElementNs = startElementHooked;
        parser->sax->reference = referenceHooked;
        hook->installed = true;
    }
    // No NOENT (entities stay references), no DTDLOAD/DTDATTR/DTDVALID (no DTD read or applied), no
    // XINCLUDE, no HUGE (the library's limits on depth and text size stay on).
    int options = XML_PARSE_NONET | XML_PARSE_BIG_LINES | XML_PARSE_COMPACT;
    if (recover)
        options |= XML_PARSE_RECOVER;
    xmlDocPtr doc =
        xmlCtxtReadMemory(parser, data.constData(), int(data.size()), nullptr, forcedEncoding, options);
    if (repaired)
        *repaired = !parser->wellFormed || capture.hasErrors();
    xmlFreeParserCtxt(parser);
    return doc;
}

namespace {

// Whether every character of the text may stand in XML 1.0 as it is (surrogates only in pairs).
bool xmlAllAllowed(const QString& text)
{
    const char16_t* c = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* const end = c + text.size();
    for (; c != end; ++c) {
        const char16_t u = *c;
        if (u >= 0x20 && u < 0xD800)
            continue;
        if (u == 0x9 || u == 0xA || u == 0xD)
            continue;
        if (u >= 0xE000 && u != 0xFFFE && u != 0xFFFF)
            continue;
        if (u >= 0xD800 && u < 0xDC00 && c + 1 != end && c[1] >= 0xDC00 && c[1] < 0xE000) {
            ++c;
            continue;
        }
        return false;
    }
    return true;
}

} // namespace

QByteArray xmlSafeUtf8(const QString& text)
{
    // The common case, a text with nothing to leave out, is converted without a filtered copy.
    if (!text.isEmpty() && xmlAllAllowed(text))
        return text.toUtf8();
    QString kept;
    kept.reserve(text.size());
    const qsizetype count = text.size();
    for (qsizetype i = 0; i < count; ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (c.isHighSurrogate()) {
            if (i + 1 < count && text.at(i + 1).isLowSurrogate()) {
                kept.append(c);
                kept.append(text.at(++i));
            }
            continue;
        }
        if (c.isLowSurrogate())
            continue;
        const bool allowed = u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u != 0xFFFE && u != 0xFFFF);
        if (allowed)
            kept.append(c);
    }
    return kept.toUtf8();
}

} // namespace XmlLibrary
