#pragma once

#include <string>
#include <string_view>
#include <vector>

// What kestrelvault-apt-get lets apt-get do as root: "clean", or remove
// packages that dpkg lists as installed, each named exactly. apt-get reads a
// plain name as a pattern when no package has that name ("x11-x.b") and a
// trailing "+" as a request to install ("sl+"); a name with its architecture
// ("sl:amd64") of a package dpkg has installed is never read either way.
// Plain C++ only: the helper runs as root and stays small.
namespace kv::PackageRequest {

struct Installed {
    std::string name;
    std::string architecture;
    bool essential = false;     // Essential: yes
    std::string priority;       // Priority: required, important, …
    bool isProtected = false;   // Protected: yes

    // What the system needs: never removed through the helper.
    bool needed() const { return essential || isProtected || priority == "required"; }
};

// The format dpkg-query lists its database in for installedPackages().
inline constexpr const char* queryFormat =
    "${Package}\t${Architecture}\t${db:Status-Status}\t${Essential}\t${Priority}\t${Protected}\n";

// The packages whose files are on the system (any state but "not-installed"
// and "config-files"), from `dpkg-query -W -f <queryFormat>`, in its order.
std::vector<Installed> installedPackages(std::string_view queryOutput);

// dpkg's rule for a package name: lower-case letters, digits, "+", "-" and
// ".", at least two long, starting with a letter or digit.
bool isPackageName(std::string_view name);

struct Plan {
    std::vector<std::string> arguments;   // for apt-get; empty when refused
    std::string error;                    // why it is refused
};

// apt-get's arguments for our own (`requested`: "clean", or "remove" "-y"
// followed by names, each optionally with ":<architecture>"). A name without
// an architecture means its one installed instance, or the one of
// `nativeArchitecture` (or "all") when several are installed. A package the
// system needs (essential, required or protected) is refused.
Plan plan(const std::vector<std::string>& requested, const std::vector<Installed>& installed,
          std::string_view nativeArchitecture);

// The same removal as apt-get's simulation ("remove" "-s" …), which is run
// first; empty for anything but a removal.
std::vector<std::string> simulation(const Plan& removal);

// Why the removal must not run, from its simulation's output: apt-get would
// install or upgrade a package, or remove one that the plan does not name
// (apt takes along what depends on a removed package). Empty when the
// simulation removes only named packages.
std::string simulationRefusal(std::string_view aptOutput, const Plan& removal, std::string_view nativeArchitecture);

} // namespace kv::PackageRequest
