#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include "ImportantItems/PathLoadModel.h"

namespace kv::TextPreview {

// Shown texts are cut after this many user-perceived characters.
inline constexpr qsizetype maxCharacters = 100000;
// At most this much of a file is read; enough for the cut even when every
// character takes several bytes.
inline constexpr qint64 readLimit = 4 * 1024 * 1024;
inline const QString truncationNotice = QStringLiteral("\n\n[... Truncated due to size ...]");
inline const QString encodingError = QStringLiteral("Unable to read file encoding (Binary or unknown).");
inline const QString readErrorPrefix = QStringLiteral("Error reading file: ");

struct Result {
    QString content;
    QString errorMsg;  // empty when the content is shown
};

// Strict UTF-8: no value when the bytes are not valid UTF-8.
std::optional<QString> decodeUtf8(QByteArrayView bytes);
// Cuts `text` after `maxCharacters` grapheme clusters and appends the
// notice; `forceNotice` adds the notice even to a shorter text (the file
// was longer than what was read).
QString cutToLimit(const QString& text, bool forceNotice = false);

// Reads a file for the text preview: rich documents (rtf, doc, docx) through
// the document text extractors, everything else (and a rich document that
// yields no text) as UTF-8, else in the legacy encoding the search engine
// reads (decodeLegacyText); long texts are cut with the notice.
Result load(const QString& path);

} // namespace kv::TextPreview

namespace kv {

// The state of one text preview, read on a worker (QML "TextPreviewLoaderModel").
// The base is named in full: the QML type registrar looks it up by that name.
class TextPreviewLoaderModel : public kv::PathLoadModel {
    Q_OBJECT
    Q_PROPERTY(QString content READ content NOTIFY stateChanged)
    Q_PROPERTY(QString errorMsg READ errorMsg NOTIFY stateChanged)
public:
    using PathLoadModel::PathLoadModel;
    QString content() const { return m_content; }
    QString errorMsg() const { return m_error; }

private:
    void clearResult() override;
    void startLoad(const QString& path) override;

    QString m_content;
    QString m_error;
};

} // namespace kv
