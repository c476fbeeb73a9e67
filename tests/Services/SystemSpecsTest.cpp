/*
 * Checks how raw facts about the computer become the texts the specs service publishes. System
 * sources are first shaped into a labelled report, the report is parsed into fields, and
 * publishing fills in a name where the chip is missing. The parsers and formatters are fed sample
 * text, and disk names are read from a temporary folder tree, so those results do not depend on
 * the machine. Only the startup disk name asked for without arguments and the service started
 * outside preview use the real computer.
 */
#include "Services/SystemSpecsService.h"
#include "Platform/SystemFacts.h"
#include "Platform/Volumes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using kv::SystemSpecsService;

TEST(SystemSpecs, HardwareReportParsing)
{
    // The report is indented "label: value" text. Headings such as "Hardware Overview:" set
    // nothing, and the serial number's label carries "(system)" before its colon.
    const auto hw = SystemSpecsService::parseHardwareReport(
        "Hardware:\n\n    Hardware Overview:\n\n      Model Name: MacBook Pro\n      Chip: Apple M2 Pro\n"
        "      Memory: 16 GB\n      Serial Number (system): ABCD1234EF\n");
    EXPECT_EQ(hw.model, "MacBook Pro");
    EXPECT_EQ(hw.chip, "Apple M2 Pro");
    EXPECT_EQ(hw.memory, "16 GB");
    EXPECT_EQ(hw.serial, "ABCD1234EF");

    // Tabs trimmed; a later line replaces an earlier one; unknown lines ignored.
    const auto later = SystemSpecsService::parseHardwareReport("\tChip:\tX1 \nChip: X2\nBoot ROM: 1\n");
    EXPECT_EQ(later.chip, "X2");
    // The parser itself gives the model a default, while memory and serial stay empty when their
    // lines are missing.
    EXPECT_EQ(later.model, "Computer");
    EXPECT_TRUE(later.memory.isEmpty());
    EXPECT_TRUE(later.serial.isEmpty());
}

TEST(SystemSpecs, MissingChipIsPublishedAsUnknownChip)
{
    // The caller owns the service that createUnstarted returns. Until something is published it
    // shows its own placeholders, so "Unknown Processor" here means not read yet, while "Unknown
    // Chip" below means read but not found.
    std::unique_ptr<SystemSpecsService> s(SystemSpecsService::createUnstarted());
    EXPECT_EQ(s->modelName(), "Computer");
    EXPECT_EQ(s->chipName(), "Unknown Processor");
    EXPECT_EQ(s->startupDisk(), "Startup Disk");
    // The report has a model line only. publish puts a name in place of the missing chip but
    // passes memory and serial on as empty.
    s->publish(SystemSpecsService::parseHardwareReport("Model Name: Box\n"), "Data", "Debian GNU/Linux 12");
    EXPECT_EQ(s->modelName(), "Box");
    EXPECT_EQ(s->chipName(), "Unknown Chip");
    EXPECT_TRUE(s->memorySize().isEmpty());
    EXPECT_TRUE(s->serialNumber().isEmpty());
    EXPECT_EQ(s->startupDisk(), "Data");
    EXPECT_EQ(s->macosVersionName(), "Debian GNU/Linux 12");
}

TEST(SystemSpecs, StartupDiskReportParsing)
{
    EXPECT_EQ(SystemSpecsService::parseStartupDiskReport("   Device Node: x\n   Volume Name:              Data\n"), "Data");
    EXPECT_EQ(SystemSpecsService::parseStartupDiskReport(""), "Startup Disk");
    EXPECT_EQ(SystemSpecsService::parseStartupDiskReport(kv::SystemFacts::startupDiskReportFrom("")), "Startup Disk");
    // The report builder and the parser have to agree on the label: a name put in by one must come
    // out of the other unchanged.
    EXPECT_EQ(SystemSpecsService::parseStartupDiskReport(kv::SystemFacts::startupDiskReportFrom("root-fs")), "root-fs");
}

// Without a label the startup disk is named by its disk's vendor and model,
// as the kernel reports them for each kind of disk, else "Startup Disk".
TEST(SystemSpecs, StartupDiskFallsBackToTheDiskModel)
{
    QTemporaryDir sys;
    ASSERT_TRUE(sys.isValid());
    // Each case is laid out as the kernel does it under its block folder: vendor and model inside
    // the disk's device folder, size beside that folder. A null text means the disk has no such
    // file.
    struct Case { QString disk; QByteArray vendor; QByteArray model; QString name; QByteArray sectors = {}; };
    // Padding is trimmed and inner runs of spaces shrink to one, as in "WDC  WD10EZEX-08W". The
    // vendor goes in front of the model ("Generic Flash Disk") unless it is "ATA" or the model
    // already starts with it, so "SanDisk" is not said twice.
    const QList<Case> cases = {
        {"nvme0n1", {}, "Samsung SSD 970 EVO Plus 1TB          \n", "Samsung SSD 970 EVO Plus 1TB"},
        {"sda", "ATA     \n", "WDC  WD10EZEX-08W\n", "WDC WD10EZEX-08W"},
        {"sdb", "Generic \n", "Flash Disk      \n", "Generic Flash Disk"},
        {"sdc", "SanDisk \n", "SanDisk Ultra\n", "SanDisk Ultra"},
        {"vda", {}, {}, "", "536870912\n"},   // a virtual disk reports no model
    };
    for (const Case& c : cases) {
        const QString device = sys.path() + "/" + c.disk + "/device";
        QDir().mkpath(device);
        // ASSERT_TRUE leaves the function it stands in by a plain return, so this lambda has to
        // return void.
        auto write = [&](const QString& name, const QByteArray& text) {
            if (text.isNull())
                return;
            // The file is flushed and closed when f goes out of scope, before diskName reads it.
            QFile f(device + "/" + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(text);
        };
        write("vendor", c.vendor);
        write("model", c.model);
        if (!c.sectors.isNull()) {
            // The kernel counts size in sectors of 512 bytes, so 536870912 of them are 256 GiB. A
            // disk with a size but no model gets no name from it, and startupDiskName below falls
            // back to "Startup Disk".
            QFile size(sys.path() + "/" + c.disk + "/size");
            ASSERT_TRUE(size.open(QIODevice::WriteOnly));
            size.write(c.sectors);
        }
        EXPECT_EQ(kv::Volumes::diskName(sys.path() + "/" + c.disk), c.name) << c.disk.toStdString();
    }
    // The label wins; then the model; a disk without one, or a root over
    // several disks (no one folder), is the "Startup Disk".
    EXPECT_EQ(kv::Volumes::startupDiskName("Data", sys.path() + "/nvme0n1"), "Data");
    EXPECT_EQ(kv::Volumes::startupDiskName("", sys.path() + "/nvme0n1"), "Samsung SSD 970 EVO Plus 1TB");
    EXPECT_EQ(kv::Volumes::startupDiskName("", sys.path() + "/vda"), "Startup Disk");
    EXPECT_EQ(kv::Volumes::startupDiskName("", ""), "Startup Disk");
    // Whatever this machine has, its startup disk has a name, and never the other platform's.
    EXPECT_FALSE(kv::Volumes::startupDiskName().isEmpty());
    EXPECT_NE(kv::Volumes::startupDiskName(), "Macintosh HD");
}

TEST(SystemSpecs, PreviewHostShowsSampleValuesAndReadsNothing)
{
    // The environment is shared by the whole process, so the variable is set before each service
    // is created and removed at the end, to keep later cases out of preview.
    qputenv("XCODE_RUNNING_FOR_PREVIEWS", "1");
    std::unique_ptr<SystemSpecsService> s(SystemSpecsService::createUnstarted());
    QSignalSpy published(s.get(), &SystemSpecsService::specsPublished);
    s->start();
    EXPECT_EQ(s->modelName(), "Mini PC (Preview)");
    EXPECT_EQ(s->chipName(), "AMD Ryzen 7");
    EXPECT_EQ(s->memorySize(), "16 GB");
    // Only the length of the sample serial number is fixed here, not its text.
    EXPECT_EQ(s->serialNumber().size(), 10);
    EXPECT_EQ(s->startupDisk(), "Startup Disk");
    // In preview the sample values are in place as soon as start returns, and no signal may
    // follow. The wait has to run out, so this line takes 300 ms when it passes.
    EXPECT_FALSE(published.wait(300));

    // The variable's value counts, not its presence: with "0" the service reads the real computer.
    qputenv("XCODE_RUNNING_FOR_PREVIEWS", "0");
    std::unique_ptr<SystemSpecsService> real(SystemSpecsService::createUnstarted());
    QSignalSpy realPublished(real.get(), &SystemSpecsService::specsPublished);
    real->start();
    // The real facts are published from the event loop after start has returned, so the values can
    // be read only after this wait.
    EXPECT_TRUE(realPublished.wait(20000));
    EXPECT_NE(real->modelName(), "Mini PC (Preview)");
    qunsetenv("XCODE_RUNNING_FOR_PREVIEWS");
}

TEST(SystemFacts, HardwareReportFromLinuxSources)
{
    // The kernel repeats the processor block for each logical processor, yet the report names the
    // chip once. Its kB are units of 1024 bytes: 16318412 kB are about 15.56 GiB, shown as "16
    // GB".
    const QByteArray cpuinfo = "processor\t: 0\nvendor_id\t: AuthenticAMD\nmodel name\t: AMD Ryzen 7 5800X 8-Core Processor\n"
                               "processor\t: 1\nmodel name\t: AMD Ryzen 7 5800X 8-Core Processor\n";
    const QByteArray meminfo = "MemTotal:       16318412 kB\nMemFree:         1234 kB\n";
    const auto hw = SystemSpecsService::parseHardwareReport(
        kv::SystemFacts::hardwareReportFrom("ThinkPad T14 Gen 2\n", cpuinfo, meminfo, "PF2ABCDE\n"));
    EXPECT_EQ(hw.model, "ThinkPad T14 Gen 2");
    EXPECT_EQ(hw.chip, "AMD Ryzen 7 5800X 8-Core Processor");
    EXPECT_EQ(hw.memory, "16 GB");
    EXPECT_EQ(hw.serial, "PF2ABCDE");
}

TEST(SystemFacts, MissingOrPlaceholderFactsAreLeftOut)
{
    // "To Be Filled By O.E.M." is what some firmware holds when the maker entered no model. It is
    // left out of the report, so the parser's default applies; a cpuinfo without a model name
    // leaves out the chip in the same way.
    const auto hw = SystemSpecsService::parseHardwareReport(
        kv::SystemFacts::hardwareReportFrom("To Be Filled By O.E.M.", "processor : 0\n", "", ""));
    EXPECT_EQ(hw.model, "Computer");   // the reader's own default
    EXPECT_TRUE(hw.chip.isEmpty());
    EXPECT_TRUE(hw.memory.isEmpty());
    EXPECT_TRUE(hw.serial.isEmpty());
}

TEST(SystemFacts, MemoryRoundsToWholeGigabytes)
{
    // Sizes are counted in GiB and rounded to the nearest: 24682156 KiB is 23.54, shown as 24, and
    // 7.8 billion bytes is 7.26, shown as 7. 300 MiB would round to 0 but is raised to 1, while an
    // unknown size of 0 gives no text.
    EXPECT_EQ(kv::SystemFacts::memoryText(24682156LL * 1024), "24 GB");
    EXPECT_EQ(kv::SystemFacts::memoryText(8LL << 30), "8 GB");
    EXPECT_EQ(kv::SystemFacts::memoryText(7'800'000'000LL), "7 GB");
    EXPECT_EQ(kv::SystemFacts::memoryText(300LL << 20), "1 GB");
    EXPECT_TRUE(kv::SystemFacts::memoryText(0).isEmpty());
}

TEST(SystemFacts, OperatingSystemName)
{
    // PRETTY_NAME is taken over NAME because it carries the version. The code name in brackets is
    // dropped, and so are double or single quotes around the value.
    EXPECT_EQ(kv::SystemFacts::osNameFrom("PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
                                          "VERSION_ID=\"12\"\n"),
              "Debian GNU/Linux 12");
    EXPECT_EQ(kv::SystemFacts::osNameFrom("NAME=Arch Linux\nPRETTY_NAME=\"Arch Linux\"\n"), "Arch Linux");
    EXPECT_EQ(kv::SystemFacts::osNameFrom("PRETTY_NAME='Something 1'\n"), "Something 1");
    EXPECT_TRUE(kv::SystemFacts::osNameFrom("").isEmpty());
}

} // namespace

TEST(SystemFacts, ProcessorVendorFromCpuinfo)
{
    // ARM kernels print no vendor_id but an implementer code, which is looked up instead. With
    // neither line the vendor stays empty rather than guessed.
    const std::pair<const char*, const char*> cases[] = {
        {"processor\t: 0\nvendor_id\t: AuthenticAMD\nmodel name\t: AMD EPYC\n", "AMD"},
        {"processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM) i7\n", "Intel"},
        {"processor\t: 0\nBogoMIPS\t: 48.00\nCPU implementer\t: 0x41\nCPU part\t: 0xd0b\n", "ARM"},
        {"processor\t: 0\n", ""},
        {"", ""},
    };
    for (const auto& [cpuinfo, vendor] : cases)
        EXPECT_EQ(kv::SystemFacts::processorVendorFrom(cpuinfo), QString::fromUtf8(vendor)) << cpuinfo;
}
