#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kv {

// The plain text of one document, as far as it could be read.
struct DocumentText {
    QString text;
    bool readable = false;   // false: the file could not be read as a document of its kind
    bool truncated = false;  // the text stops at the caller's limit
    QString error;           // why it is not readable, for logs and messages
};

// Cap a caller may use when it has no better figure: 32 Mi characters.
inline constexpr qsizetype kDocumentTextDefaultMaxChars = 32 * 1024 * 1024;
// Legacy Word converters run as child processes and are stopped after this long.
inline constexpr int kDocumentTextToolTimeoutMs = 15000;

// True for the kinds extractDocumentText reads, judged by the name's extension
// alone: txt, text, md, markdown, pdf, rtf, docx, odt, ods, odp, pages and doc.
bool canExtractDocumentText(const QString& path);
// True for the plain-text kinds among them (txt, text, md, markdown): their
// text is the file's bytes, decoded.
bool isPlainTextDocument(const QString& path);

// Reads the text of a document: plain text and Markdown (UTF-8 or a byte-order
// mark, else the locale's legacy encoding), PDF, RTF, Word (.docx),
// OpenDocument text, spreadsheets and presentations (content.xml), Pages
// (its XML body or its preview PDF) and legacy Word (.doc, through antiword or
// catdoc). Never holds more than `maxChars` UTF-16 units of text (values of 0
// or below mean kDocumentTextDefaultMaxChars); safe to call from any thread.
DocumentText extractDocumentText(const QString& path, qsizetype maxChars,
                                 int toolTimeoutMs = kDocumentTextToolTimeoutMs);

// The plain-text reader on its own, for a file of any name: UTF-8 or a
// byte-order mark, else the locale's legacy encoding; not readable when the
// content is binary. Regular files only.
DocumentText extractPlainText(const QString& path, qsizetype maxChars);

// Bytes that are not UTF-8 decoded as the plain-text reader decodes them:
// the locale's legacy encoding, else Windows-1252. No value when a byte has
// no character there.
std::optional<QString> decodeLegacyText(QByteArrayView bytes);

// The RTF reader on its own, for RTF held in memory.
DocumentText rtfPlainText(const QByteArray& rtf, qsizetype maxChars);

} // namespace kv
