#pragma once

#include "Platform/SettingsKeys.h"
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <QVariantList>
#include <array>
#include <optional>

namespace kv {

enum class FileCategory { music, movies, documents, developer, images, other };

inline constexpr std::array<FileCategory, 6> allFileCategories = {
    FileCategory::music,     FileCategory::movies, FileCategory::documents,
    FileCategory::developer, FileCategory::images, FileCategory::other};

// "Music", "Movies", "Documents", "Developer", "Images", "Other".
QString rawValue(FileCategory c);
// Exact, case-sensitive match of a raw value.
std::optional<FileCategory> fileCategoryFromRaw(const QString& raw);
// The symbol shown beside the category.
QString symbolName(FileCategory c);

// A target folder for one category of files; an empty path means none.
struct RoutingRule {
    QUuid id = QUuid::createUuid();
    FileCategory category = FileCategory::other;
    QString targetDrivePath;

    bool operator==(const RoutingRule&) const = default;
};

// The stored form: one compact JSON array of {"id","category",
// "targetDrivePath"} objects, ids in upper case, slashes escaped.
QByteArray encodeRoutingRules(const QList<RoutingRule>& rules);
// Nothing when the text is not such an array or any element is incomplete
// or unknown: one bad element makes the whole list unreadable.
std::optional<QList<RoutingRule>> decodeRoutingRules(const QByteArray& json);
// One rule per category, in category order, without targets.
QList<RoutingRule> defaultRoutingRules();

// The routing rules of the storage settings, kept in the user defaults under
// "routingRules". They are stored and shown; nothing else acts on them.
class RoutingService : public QObject {
    Q_OBJECT
    // One map per rule: id, category (raw value), symbol, targetDrivePath.
    Q_PROPERTY(QVariantList rules READ rulesList NOTIFY rulesChanged)
public:
    static inline const QString& rulesKey = SettingsKeys::routingRules;

    static RoutingService& shared();
    // Separate instances serve tests; they load the rules at creation too.
    explicit RoutingService(QObject* parent = nullptr);

    const QList<RoutingRule>& rules() const { return m_rules; }
    QVariantList rulesList() const;

    void loadRules();
    void saveRules();
    // Sets the first rule of `category` to `path`, or appends a rule for it,
    // then saves every rule.
    void setTarget(const QString& path, FileCategory category);
    Q_INVOKABLE void setTargetForCategory(const QString& path, const QString& categoryRaw);

signals:
    void rulesChanged();

private:
    void setRules(QList<RoutingRule> rules);
    QList<RoutingRule> m_rules;
};

} // namespace kv
