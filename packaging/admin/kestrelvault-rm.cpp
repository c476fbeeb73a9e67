// Run by pkexec when Kestrelvault removes an item the user's account cannot
// move to the Trash. It takes rm's argument form, which is the one polkit's
// prompt shows, and does all of its own checks on what it removes
// (RootRemoval.h).
#include "RootRemoval.h"

#include <sys/stat.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 5 || std::strcmp(argv[1], "-rf") != 0 || std::strcmp(argv[2], "--one-file-system") != 0 ||
        std::strcmp(argv[3], "--") != 0) {
        std::fputs("kestrelvault-rm: expected: -rf --one-file-system -- <absolute path>\n", stderr);
        return 2;
    }
    ::umask(077);
    const kv::RootRemoval::Invoker who = kv::RootRemoval::invoker(std::getenv("PKEXEC_UID"));
    const kv::RootRemoval::Outcome outcome =
        kv::RootRemoval::remove(argv[4], who, kv::RootRemoval::systemPlaces(who));
    for (const std::string& line : outcome.messages)
        std::fprintf(stderr, "%s\n", line.c_str());
    return outcome.exitCode();
}
