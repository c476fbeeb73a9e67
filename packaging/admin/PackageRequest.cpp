/*
 * Turns text and argument lists into a decision on what apt-get may be asked to do; it starts no
 * process itself and keeps no state between calls. The list that installedPackages() parses goes
 * into plan(), which yields either arguments or an error. For a removal, simulation() derives the
 * dry run from that plan, and simulationRefusal() compares its output with the same plan. An empty
 * string from that last step means no objection was found.
 */
#include "PackageRequest.h"

#include <algorithm>
#include <cctype>

namespace kv::PackageRequest {

namespace {

// The result is a view into the caller's text, so it is valid only as long as that text. A
// carriage return is dropped at the end only.
std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool isArchitecture(std::string_view a)
{
    // all_of is true for an empty range, so the empty case has to be ruled out first.
    return !a.empty() && std::all_of(a.begin(), a.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    });
}

std::string refusedName(const std::string& request, const std::string& why)
{
    return "\u201C" + request + "\u201D " + why;
}

} // namespace

std::vector<Installed> installedPackages(std::string_view text)
{
    std::vector<Installed> out;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t end = std::min(text.find('\n', pos), text.size());
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        std::vector<std::string_view> fields;
        // Splits at each tab and keeps empty fields, so positions stay aligned with the query's
        // columns: "a\t\tb" gives "a", "" and "b".
        for (size_t from = 0;;) {
            const size_t tab = line.find('\t', from);
            fields.push_back(trimmed(line.substr(from, tab == std::string_view::npos ? tab : tab - from)));
            if (tab == std::string_view::npos)
                break;
            from = tab + 1;
        }
        // Name, architecture and state must be present; the later columns may be missing and then
        // count as not essential, no priority and not protected.
        if (fields.size() < 3)
            continue;
        const std::string_view state = fields[2];
        if (fields[0].empty() || state.empty() || state == "not-installed" || state == "config-files")
            continue;
        Installed pkg;
        pkg.name = fields[0];
        pkg.architecture = fields[1];
        pkg.essential = fields.size() > 3 && fields[3] == "yes";
        pkg.priority = fields.size() > 4 ? std::string(fields[4]) : std::string();
        pkg.isProtected = fields.size() > 5 && fields[5] == "yes";
        out.push_back(std::move(pkg));
    }
    return out;
}

bool isPackageName(std::string_view name)
{
    // isalnum needs the cast, since a negative char is undefined for it. It would let a capital
    // through, but the check below covers the first character too and refuses it.
    if (name.size() < 2 || !std::isalnum(static_cast<unsigned char>(name.front())))
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    });
}

Plan plan(const std::vector<std::string>& requested, const std::vector<Installed>& installed,
          std::string_view nativeArchitecture)
{
    Plan p;
    if (requested.size() == 1 && requested[0] == "clean") {
        p.arguments = {"clean"};
        return p;
    }
    if (requested.size() < 3 || requested[0] != "remove" || requested[1] != "-y") {
        p.error = "expected: clean, or remove -y <package>...";
        return p;
    }
    std::vector<std::string> names;
    for (size_t i = 2; i < requested.size(); ++i) {
        const std::string& request = requested[i];
        const size_t colon = request.find(':');
        const std::string name = request.substr(0, colon);
        const std::string arch = colon == std::string::npos ? std::string() : request.substr(colon + 1);
        // "sl:" is refused because a colon must be followed by an architecture, and "sl:a:b"
        // because "a:b" holds a second colon.
        if (!isPackageName(name) || (colon != std::string::npos && !isArchitecture(arch))) {
            p.error = refusedName(request, "is not a package name");
            return p;
        }
        std::vector<std::string> instances;
        for (const Installed& pkg : installed)
            if (pkg.name == name)
                instances.push_back(pkg.architecture);
        // Without an architecture in the request, one needed instance refuses the name, even if a
        // different instance would have been chosen below. With one, only that instance counts.
        for (const Installed& pkg : installed)
            if (pkg.name == name && pkg.needed() && (arch.empty() || pkg.architecture == arch)) {
                p.error = refusedName(request, pkg.essential     ? "is essential to the system; it is never removed"
                                               : pkg.isProtected ? "is protected by the system; it is never removed"
                                                                 : "is required by the system; it is never removed");
                return p;
            }
        std::string chosen;
        if (!arch.empty()) {
            if (std::find(instances.begin(), instances.end(), arch) != instances.end())
                chosen = arch;
        } else if (instances.size() == 1) {
            chosen = instances.front();
        } else {
            // Reached with no instance or with several. With none the loop does nothing, chosen
            // stays empty and the request is refused further down as not installed.
            for (const std::string& a : instances)
                if (a == "all" || (!nativeArchitecture.empty() && a == nativeArchitecture))
                    chosen = a;
            if (chosen.empty() && !instances.empty()) {
                p.error = refusedName(request, "is installed for several architectures; name one");
                return p;
            }
        }
        if (chosen.empty() || !isArchitecture(chosen)) {
            p.error = refusedName(request, "is not an installed package");
            return p;
        }
        // Comparing the full form merges requests for one instance: "sl" and "sl:amd64" become a
        // single "sl:amd64" when that is the instance chosen.
        const std::string exact = name + ":" + chosen;
        if (std::find(names.begin(), names.end(), exact) == names.end())
            names.push_back(exact);
    }
    // "--" ends the options. simulation() and simulationRefusal() both take the names from index 3
    // on, so these three leading entries must keep their number.
    p.arguments = {"remove", "-y", "--"};
    p.arguments.insert(p.arguments.end(), names.begin(), names.end());
    return p;
}

std::vector<std::string> simulation(const Plan& removal)
{
    // A refused plan has no arguments and "clean" has one, so both stop here before the offset of
    // 3 is used.
    if (removal.arguments.size() < 4 || removal.arguments[0] != "remove")
        return {};
    std::vector<std::string> args{"remove", "-s", "--"};
    args.insert(args.end(), removal.arguments.begin() + 3, removal.arguments.end());
    return args;
}

std::string simulationRefusal(std::string_view aptOutput, const Plan& removal, std::string_view nativeArchitecture)
{
    std::vector<std::string> named;
    if (removal.arguments.size() > 3)
        named.assign(removal.arguments.begin() + 3, removal.arguments.end());
    // apt-get may write the machine's own architecture, and "all", with a
    // name or without it: those count as one.
    const auto plain = [&](const std::string& package) {
        const size_t colon = package.find(':');
        if (colon == std::string::npos)
            return package;
        const std::string_view arch = std::string_view(package).substr(colon + 1);
        // With amd64 as native, "sl:amd64" becomes "sl" but "sl:i386" stays whole, so removing the
        // i386 instance doesn't pass for the native one.
        return arch == "all" || arch == nativeArchitecture ? package.substr(0, colon) : package;
    };
    const auto isNamed = [&](const std::string& package) {
        for (const std::string& n : named)
            if (plain(n) == plain(package))
                return true;
        return false;
    };
    std::vector<std::string> takenAlong, installed;
    bool removesOne = false;
    size_t pos = 0;
    while (pos < aptOutput.size()) {
        const size_t end = std::min(aptOutput.find('\n', pos), aptOutput.size());
        const std::string_view line = trimmed(aptOutput.substr(pos, end - pos));
        pos = end + 1;
        // The blank is part of the verb, so a longer word that merely starts with these letters
        // doesn't match, and substr(5) below stays in range.
        const std::string_view verb = line.substr(0, 5);
        if (verb != "Remv " && verb != "Purg " && verb != "Inst " && verb != "Conf ")
            continue;
        std::string_view rest = line.substr(5);
        const std::string package(rest.substr(0, rest.find(' ')));
        if (package.empty())
            continue;
        // This comes before the name check: a named package that would be installed or configured
        // counts as a change too.
        if (verb == "Inst " || verb == "Conf ") {
            if (std::find(installed.begin(), installed.end(), package) == installed.end())
                installed.push_back(package);
        } else if (isNamed(package)) {
            removesOne = true;
        } else if (std::find(takenAlong.begin(), takenAlong.end(), package) == takenAlong.end()) {
            takenAlong.push_back(package);
        }
    }
    const auto list = [](const std::vector<std::string>& v) {
        std::string s;
        for (const std::string& n : v)
            s += (s.empty() ? "" : ", ") + n;
        return s;
    };
    if (!installed.empty())
        return "apt-get would also install or change " + list(installed) + "; nothing was removed";
    if (!takenAlong.empty())
        return "apt-get would also remove " + list(takenAlong) +
               ", which the request does not name; nothing was removed";
    // Output with no recognised line, even empty output, ends here, so a removal passes only when
    // the simulation shows at least one named package going.
    if (!removesOne)
        return "apt-get would remove none of the named packages; nothing was removed";
    return {};
}

} // namespace kv::PackageRequest
