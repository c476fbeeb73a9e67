#include "PackageRequest.h"

#include <algorithm>
#include <cctype>

namespace kv::PackageRequest {

namespace {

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
        const size_t tab1 = line.find('\t');
        const size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
        if (tab2 == std::string_view::npos)
            continue;
        const std::string_view state = trimmed(line.substr(tab2 + 1));
        if (tab1 > 0 && !state.empty() && state != "not-installed" && state != "config-files")
            out.push_back({std::string(line.substr(0, tab1)), std::string(line.substr(tab1 + 1, tab2 - tab1 - 1))});
    }
    return out;
}

bool isPackageName(std::string_view name)
{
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
        if (!isPackageName(name) || (colon != std::string::npos && !isArchitecture(arch))) {
            p.error = refusedName(request, "is not a package name");
            return p;
        }
        std::vector<std::string> instances;
        for (const Installed& pkg : installed)
            if (pkg.name == name)
                instances.push_back(pkg.architecture);
        std::string chosen;
        if (!arch.empty()) {
            if (std::find(instances.begin(), instances.end(), arch) != instances.end())
                chosen = arch;
        } else if (instances.size() == 1) {
            chosen = instances.front();
        } else {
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
        const std::string exact = name + ":" + chosen;
        if (std::find(names.begin(), names.end(), exact) == names.end())
            names.push_back(exact);
    }
    p.arguments = {"remove", "-y", "--"};
    p.arguments.insert(p.arguments.end(), names.begin(), names.end());
    return p;
}

} // namespace kv::PackageRequest
