// Linked into every fuzz target: before anything of the program runs (before the static initialisers of
// normal priority, and before libFuzzer's own start), the process gets a private temporary home of its own:
// HOME, the XDG folders and ZOLVAN_ROOT all point into a fresh folder that is removed at exit. So a target
// that reaches the database, the preferences or the error log never reads or writes the real ones of the
// user who runs it (and never waits on their size either).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Plain storage, filled by the constructor below before any C++ static initialiser of normal priority ran.
char fuzzPrivateHomeFolder[4096];
pid_t fuzzPrivateHomeMaker = 0;

int fuzzPrivateHomeRemoveItem(const char* path, const struct stat*, int, struct FTW*)
{
    ::remove(path);
    return 0;
}

void fuzzPrivateHomeRemove()
{
    // Only the process that made it removes it: a child forked later has a home of its own.
    if (fuzzPrivateHomeFolder[0] != '\0' && ::getpid() == fuzzPrivateHomeMaker)
        ::nftw(fuzzPrivateHomeFolder, fuzzPrivateHomeRemoveItem, 16, FTW_DEPTH | FTW_PHYS);
}

} // namespace

// External, so that nothing takes it for unused.
__attribute__((constructor(101))) void zolvanFuzzPrivateHomeMake()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zolvan-fuzz-XXXXXX";
    if (pattern.size() >= sizeof fuzzPrivateHomeFolder || !::mkdtemp(pattern.data())) {
        std::fprintf(stderr, "no private home for the fuzz target: %s\n", std::strerror(errno));
        std::_Exit(2);
    }
    std::memcpy(fuzzPrivateHomeFolder, pattern.c_str(), pattern.size() + 1);
    fuzzPrivateHomeMaker = ::getpid();
    const auto place = [&](const char* variable, const char* below) {
        const std::string path = pattern + below;
        ::mkdir(path.c_str(), 0700);
        ::setenv(variable, path.c_str(), 1);
    };
    ::setenv("HOME", pattern.c_str(), 1);
    ::setenv("ZOLVAN_ROOT", pattern.c_str(), 1);
    ::mkdir((pattern + "/.local").c_str(), 0700);
    place("XDG_DATA_HOME", "/.local/share");
    place("XDG_STATE_HOME", "/.local/state");
    place("XDG_CONFIG_HOME", "/.config");
    place("XDG_CACHE_HOME", "/.cache");
    place("XDG_RUNTIME_DIR", "/runtime");
    std::atexit(fuzzPrivateHomeRemove);
}
