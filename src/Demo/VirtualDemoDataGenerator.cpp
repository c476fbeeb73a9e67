#include "Demo/VirtualDemoDataGenerator.h"
#include "Files/SafeFile.h"

#include "Platform/Paths.h"
#include "Platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>

namespace kv {

namespace {

const QString separator = QString(32, QLatin1Char('-'));

QString joined(std::initializer_list<const char*> lines)
{
    QStringList out;
    for (const char* l : lines)
        out << QString::fromUtf8(l);
    return out.join(QLatin1Char('\n'));
}

qint64 fileSize(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}

const QString virtualRoot = QStringLiteral("/Users/creator/Virtual/");

} // namespace

const QList<RealDemoDataGenerator::Document>& RealDemoDataGenerator::documents()
{
    static const QList<Document> docs = [] {
        const QString sep = separator;
        QList<Document> d;
        d.append({QStringLiteral("wallet_backup_2024.txt"), QStringLiteral("Crypto Wallet Backup"),
                  QStringLiteral("Private Key"),
                  QStringList{QStringLiteral("CRYPTO WALLET BACKUP - COLD STORAGE"), sep,
                              QStringLiteral("Created: 2024-03-14 at 9:41:07 UTC"),
                              QStringLiteral("Seed Phrase: apple river orbit candle maple frost violin harbor pencil "
                                             "meadow tiger lunar"),
                              QStringLiteral("Private Key: 0x4f1c9a4f1c9a4f1c9a4f1c9a4f1c9a4f1c9a4f1c9a4f1c9a4f1c9a4f1"
                                             "c9ad2e7")}
                      .join(QLatin1Char('\n'))});
        d.append({QStringLiteral("Passport_Scan.txt"), QStringLiteral("Passport Scan"), QStringLiteral("Passport"),
                  joined({"PASSPORT DATA", "--------------------------------", "Type: P", "Code: USA",
                          "Passport No: A12345678", "", "Surname: DOE", "Given Names: JOHN",
                          "Nationality: UNITED STATES OF AMERICA", "", "Date of Birth: 01 JAN 1980", "Sex: M",
                          "Place of Birth: CALIFORNIA, USA", "", "Date of Issue: 12 JAN 2020",
                          "Date of Expiration: 11 JAN 2030", "", "(Scan Verified)"})});
        d.append({QStringLiteral("Tax_Return_2024.txt"), QStringLiteral("2024 Tax Return"), QStringLiteral("Tax Return"),
                  joined({"TAX RETURN 2024", "--------------------------------", "Filing Status: Single",
                          "Total Income: $120,000", "Tax Due: $24,000", "", "Social Security Number: ***-**-****", "",
                          "Deductions:", "- Home Office: $1,500", "- Charity: $500", "", "Refund Amount: $1,200", "",
                          "Sign here: ____________________"})});
        d.append({QStringLiteral("Apartment_Lease_Signed.txt"), QStringLiteral("Signed Lease"),
                  QStringLiteral("Agreement"),
                  joined({"RESIDENTIAL LEASE AGREEMENT", "--------------------------------",
                          "Landlord: Real Estate Corp", "Tenant: John Doe", "",
                          "Address: 123 Main St, San Francisco, CA", "Rent: $3,500 / month", "", "Term: 12 Months",
                          "Start Date: 2024-01-01", "", "(Signed by both parties)"})});
        return d;
    }();
    return docs;
}

QString RealDemoDataGenerator::folder()
{
    return Paths::join(Paths::documents(), QStringLiteral("Kestrelvault_Demo_Content"));
}

QList<DemoFarsiftItem> RealDemoDataGenerator::ensureRealFilesExist()
{
    const QString dir = folder();
    QDir().mkpath(dir);
    QList<DemoFarsiftItem> items;
    for (const Document& doc : documents()) {
        const QString path = Paths::join(dir, doc.fileName);
        // Replaced whole: a link at the name is never written through.
        SafeFile::replaceWhole(path, doc.content.toUtf8());
        DemoFarsiftItem item;
        item.name = doc.fileName;
        item.displayName = doc.displayName;
        item.path = path;
        item.keyword = doc.keyword;
        item.size = fileSize(path);
        items.append(item);
    }
    return items;
}

void RealDemoDataGenerator::removeRealFiles()
{
    const QString dir = folder();
    if (!QFileInfo(dir).isDir())
        return;
    for (const Document& doc : documents()) {
        const QString path = Paths::join(dir, doc.fileName);
        QFile file;
        if (!RegularFile::openForReading(file, path, nullptr, O_NOFOLLOW))
            continue;
        // A document the user has edited is theirs now; leave it.
        const bool ours = file.size() < 4096 && file.readAll() == doc.content.toUtf8();
        file.close();
        if (ours)
            QFile::remove(path);
    }
    QDir().rmdir(dir);
}

namespace {

struct HeroTable {
    QStringList stems;
    QString extension;
};

std::optional<HeroTable> heroTable(RavaVozuvCategory c)
{
    switch (c) {
    case RavaVozuvCategory::images:
        return HeroTable{{"Wedding_Edit_Final", "Headshot_HiRes", "Marketing_Banner_V2", "Family_Reunion_RAW",
                          "Nature_Trip_Best", "Client_Proof"},
                         ".tiff"};
    case RavaVozuvCategory::movies:
        return HeroTable{{"Project_Alpha_Render", "Vlog_Ep45_Draft", "Screen_Record_Tutorial", "Drone_Footage_4K",
                          "Interview_B_Roll"},
                         ".mov"};
    case RavaVozuvCategory::documents:
        return HeroTable{{"Tax_Return_2024", "Business_Plan_Final", "Loan_Agreement_Signed", "Thesis_Draft_V9",
                          "Legal_Brief_Case_102"},
                         ".pdf"};
    case RavaVozuvCategory::archives:
        return HeroTable{{"Old_Mac_Backup", "Project_Assets_Archived", "Source_Code_v1.0", "Design_Resources_Bundle"},
                         ".zip"};
    case RavaVozuvCategory::important:
        return HeroTable{{"Passport_Scan", "Drivers_License_Front", "SSN_Card", "Insurance_Policy", "Birth_Certificate"},
                         ".pdf"};
    default:
        return std::nullopt;
    }
}

qint64 uniform(qint64 low, qint64 high) { return QRandomGenerator::global()->bounded(low, high + 1); }

QDateTime secondsBefore(const QDateTime& now, double lowSeconds, double highSeconds)
{
    const double s = lowSeconds + QRandomGenerator::global()->generateDouble() * (highSeconds - lowSeconds);
    return now.addMSecs(-qint64(s * 1000.0));
}

DemoFile record(RavaVozuvCategory category, QString name, QString path, qint64 size, QDateTime date)
{
    DemoFile f;
    f.name = std::move(name);
    f.path = std::move(path);
    f.size = size;
    f.category = VirtualDemoDataGenerator::fileCategory(category);
    f.dateModified = std::move(date);
    f.isFolder = false;
    return f;
}

} // namespace

DemoFileCategory VirtualDemoDataGenerator::fileCategory(RavaVozuvCategory c)
{
    switch (c) {
    case RavaVozuvCategory::images: return DemoFileCategory::images;
    case RavaVozuvCategory::movies:
    case RavaVozuvCategory::fullLengthMovies: return DemoFileCategory::video;
    case RavaVozuvCategory::documents:
    case RavaVozuvCategory::spreadsheets:
    case RavaVozuvCategory::presentations:
    case RavaVozuvCategory::important: return DemoFileCategory::documents;
    case RavaVozuvCategory::audio:
    case RavaVozuvCategory::songs:
    case RavaVozuvCategory::stems: return DemoFileCategory::audio;
    case RavaVozuvCategory::archives: return DemoFileCategory::archives;
    }
    return DemoFileCategory::other;
}

QString VirtualDemoDataGenerator::heroName(RavaVozuvCategory category, int index)
{
    const auto table = heroTable(category);
    if (!table)
        return QStringLiteral("Hero_Item_") + QString::number(index) + QStringLiteral(".dat");
    const QString& stem = table->stems.at(QRandomGenerator::global()->bounded(int(table->stems.size())));
    return stem + QLatin1Char('_') + QString::number(index + 1) + table->extension;
}

QString VirtualDemoDataGenerator::fillerName(RavaVozuvCategory category, int index)
{
    switch (category) {
    case RavaVozuvCategory::images: return QStringLiteral("IMG_") + QString::number(index + 10000) + QStringLiteral(".jpg");
    case RavaVozuvCategory::movies: return QStringLiteral("clip_") + QString::number(index) + QStringLiteral(".mp4");
    case RavaVozuvCategory::documents: return QStringLiteral("doc_") + QString::number(index) + QStringLiteral(".docx");
    case RavaVozuvCategory::archives: return QStringLiteral("backup_") + QString::number(index) + QStringLiteral(".gz");
    default: return QStringLiteral("file_") + QString::number(index) + QStringLiteral(".tmp");
    }
}

QList<DemoFile> VirtualDemoDataGenerator::generateHeroItems(RavaVozuvCategory category, int count)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString folder = virtualRoot + rawValue(category) + QLatin1Char('/');
    QList<DemoFile> items;
    items.reserve(qMax(count, 0));
    for (int i = 0; i < count; ++i) {
        const double roll = QRandomGenerator::global()->generateDouble();
        qint64 size;
        if (roll < 0.15)
            size = uniform(2'000'000'000, 8'000'000'000);
        else if (roll < 0.5)
            size = uniform(800'000'000, 2'000'000'000);
        else
            size = uniform(150'000'000, 800'000'000);
        const QDateTime date = secondsBefore(now, 0, 2'592'000);
        QString name = heroName(category, i);
        QString path = folder + name;
        items.append(record(category, std::move(name), std::move(path), size, date));
    }
    return items;
}

QList<DemoFile> VirtualDemoDataGenerator::generateFillerItems(RavaVozuvCategory category, int count)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString folder = virtualRoot + rawValue(category) + QStringLiteral("/Filler/");
    QList<DemoFile> items;
    items.reserve(qMax(count, 0));
    for (int i = 0; i < count; ++i) {
        const qint64 size = uniform(10'000, 5'000'000);
        const QDateTime date = secondsBefore(now, 2'592'000, 63'072'000);
        QString name = fillerName(category, i);
        QString path = folder + name;
        items.append(record(category, std::move(name), std::move(path), size, date));
    }
    return items;
}

} // namespace kv
