#include "RootRemoval.h"

#include "Platform/SystemFolders.h"
#include "Platform/UniqueFd.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/sysmacros.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace kv::RootRemoval {

namespace {

constexpr size_t kMaxListed = 20;

using Fd = kv::UniqueFd;
using SystemFolders::Place;
using SystemFolders::lookAt;
using SystemFolders::lookFd;

bool lookAt(int dirFd, const std::string& name, Place& p) { return lookAt(dirFd, name.c_str(), p); }

using SystemFolders::quotedPath;

// Empties and removes a folder tree without recursion: one frame per level
// (a descriptor and where its listing stands), one path buffer for messages
// and one buffer for listings. Each level's descriptor stays open while it
// is below the window of open levels; further up they are closed and opened
// again through ".." on the way back, checked to be the same folder.
class Remover {
public:
    Place top;
    Outcome outcome;
    size_t leftCount = 0;

    void removeItem(int folderFd, const std::string& name, const std::string& path, const Place& seen);

private:
    static constexpr size_t kOpenWindow = 256;

    struct Frame {
        Fd fd;
        Place place;
        size_t nameStart = 0;    // where its name begins in m_path
        off_t resume = 0;        // where its listing goes on after a subfolder
        size_t leftBefore = 0;   // leftCount when it was entered
        bool removedInPass = false;
    };

    std::vector<Frame> m_frames;
    std::string m_path;
    std::vector<char> m_buf = std::vector<char>(32768);
    size_t m_bufFrame = SIZE_MAX;   // the frame whose listing the buffer holds
    size_t m_bufPos = 0;
    size_t m_bufLen = 0;

    void leave(const std::string& line)
    {
        ++leftCount;
        if (outcome.messages.size() < kMaxListed)
            outcome.messages.push_back(line);
    }
    void failed(int err) { leave("cannot remove " + quotedPath(m_path) + ": " + std::strerror(err)); }

    bool enter(int parentFd, const char* name, const Place& seen);
    bool reopenParent();
    int readNext(const char*& name, off_t& next, int& error);
};

bool Remover::enter(int parentFd, const char* name, const Place& seen)
{
    if (!seen.sameFileSystem(top) || seen.mountRoot) {
        leave(quotedPath(m_path) + " was left as it is: another drive is mounted there.");
        return false;
    }
    if (m_frames.size() >= maxDepth) {
        leave(quotedPath(m_path) + " was left as it is: its folders nest more than " + std::to_string(maxDepth) +
              " levels deep.");
        return false;
    }
    Fd fd(::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno != ENOENT)
            failed(errno);
        return false;
    }
    Place opened;
    if (!lookFd(fd.get(), opened) || !opened.sameEntry(seen) || !opened.sameFileSystem(top)) {
        leave(quotedPath(m_path) + " was left as it is: it changed while it was being removed.");
        return false;
    }
    if (m_frames.size() >= kOpenWindow)
        m_frames[m_frames.size() - kOpenWindow].fd.reset();
    Frame f;
    f.fd = std::move(fd);
    f.place = opened;
    f.nameStart = m_path.size() - std::strlen(name);
    f.leftBefore = leftCount;
    m_frames.push_back(std::move(f));
    return true;
}

// The frame above the last one was closed to bound the open descriptors:
// open it again as the last one's "..", and go on only if it is the folder
// that was entered there.
bool Remover::reopenParent()
{
    Frame& child = m_frames.back();
    Frame& parent = m_frames[m_frames.size() - 2];
    if (parent.fd.get() >= 0)
        return true;
    Fd fd(::openat(child.fd.get(), "..", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    Place opened;
    if (fd.get() < 0 || !lookFd(fd.get(), opened) || !opened.sameEntry(parent.place) ||
        ::lseek(fd.get(), parent.resume, SEEK_SET) == off_t(-1))
        return false;
    parent.fd = std::move(fd);
    return true;
}

// The next entry of the last frame's folder, "." and ".." skipped: 1 with
// its name and the listing's position after it, 0 at the end, -1 on error.
int Remover::readNext(const char*& name, off_t& next, int& error)
{
    const size_t level = m_frames.size() - 1;
    for (;;) {
        if (m_bufFrame != level || m_bufPos >= m_bufLen) {
            const ssize_t n = ::getdents64(m_frames.back().fd.get(), m_buf.data(), m_buf.size());
            if (n < 0) {
                error = errno;
                m_bufFrame = SIZE_MAX;
                return -1;
            }
            if (n == 0) {
                m_bufFrame = SIZE_MAX;
                return 0;
            }
            m_bufFrame = level;
            m_bufPos = 0;
            m_bufLen = size_t(n);
        }
        const auto* e = reinterpret_cast<const struct dirent64*>(m_buf.data() + m_bufPos);
        m_bufPos += e->d_reclen;
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        name = e->d_name;
        next = e->d_off;
        return 1;
    }
}

void Remover::removeItem(int folderFd, const std::string& name, const std::string& path, const Place& seen)
{
    m_path = path;
    if (!S_ISDIR(seen.mode)) {
        if (::unlinkat(folderFd, name.c_str(), 0) != 0 && errno != ENOENT)
            failed(errno);
        return;
    }
    if (!enter(folderFd, name.c_str(), seen))
        return;
    while (!m_frames.empty()) {
        Frame& f = m_frames.back();
        const char* child = nullptr;
        off_t next = 0;
        int error = 0;
        const int got = readNext(child, next, error);
        if (got > 0) {
            const size_t length = m_path.size();
            m_path += '/';
            m_path += child;
            Place c;
            if (!lookAt(f.fd.get(), child, c)) {
                if (errno != ENOENT)
                    failed(errno);
            } else if (!S_ISDIR(c.mode)) {
                if (::unlinkat(f.fd.get(), child, 0) == 0)
                    f.removedInPass = true;
                else if (errno != ENOENT)
                    failed(errno);
            } else {
                // The buffer is the subfolder's from here on: this listing
                // goes on from the descriptor's position after the entry.
                f.resume = next;
                if (::lseek(f.fd.get(), next, SEEK_SET) == off_t(-1)) {
                    failed(errno);
                    m_path.resize(length);
                    m_bufFrame = SIZE_MAX;
                    continue;
                }
                m_bufFrame = SIZE_MAX;
                if (enter(f.fd.get(), child, c))
                    continue;
            }
            m_path.resize(length);
            continue;
        }
        if (got < 0)
            failed(error);
        // The folder is read to its end: remove it from its parent.
        const std::string childName = m_path.substr(f.nameStart);
        int parentFd = folderFd;
        if (m_frames.size() > 1) {
            if (!reopenParent()) {
                leave(quotedPath(m_path.substr(0, f.nameStart - 1)) +
                      " was left as it is: it changed while it was being removed.");
                m_frames.clear();
                return;
            }
            parentFd = m_frames[m_frames.size() - 2].fd.get();
        }
        if (::unlinkat(parentFd, childName.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
            const int err = errno;
            // A listing may pass over entries when others before them were
            // removed (on some file systems): read it again while that
            // finds more to remove.
            if (err == ENOTEMPTY && got == 0 && f.removedInPass && leftCount == f.leftBefore &&
                ::lseek(f.fd.get(), 0, SEEK_SET) == 0) {
                f.removedInPass = false;
                m_bufFrame = SIZE_MAX;
                continue;
            }
            // A folder that keeps entries is named through them.
            if (!(err == ENOTEMPTY && leftCount > f.leftBefore))
                failed(err);
        } else if (m_frames.size() > 1) {
            m_frames[m_frames.size() - 2].removedInPass = true;
        }
        const size_t parentLength = f.nameStart > 0 ? f.nameStart - 1 : 0;
        m_frames.pop_back();
        m_path.resize(parentLength);
    }
}

Outcome refusal(const std::string& path, const std::string& why)
{
    Outcome o;
    o.kind = Outcome::Kind::refused;
    o.messages.push_back(SystemFolders::refusalMessage(path, why));
    return o;
}

Outcome absent()
{
    Outcome o;
    o.kind = Outcome::Kind::absent;
    return o;
}

} // namespace

int Outcome::exitCode() const
{
    switch (kind) {
    case Kind::removed:
    case Kind::absent:
        return 0;
    case Kind::incomplete:
        return 1;
    case Kind::refused:
        break;
    }
    return 2;
}

Invoker invoker(const char* pkexecUid)
{
    Invoker who;
    who.uid = ::getuid();
    if (pkexecUid) {
        // Only a plain decimal id: strtoul would take "-1", " 7" or "+7".
        const std::string text(pkexecUid);
        const bool digits = !text.empty() && text.size() <= 10 &&
                            text.find_first_not_of("0123456789") == std::string::npos;
        const unsigned long long v = digits ? std::strtoull(text.c_str(), nullptr, 10) : 0;
        struct passwd pw {};
        struct passwd* found = nullptr;
        std::vector<char> buf(16384);
        if (!digits || v >= 0xFFFFFFFFull || ::getpwuid_r(uid_t(v), &pw, buf.data(), buf.size(), &found) != 0 ||
            !found) {
            who.uid = uid_t(-1);
            who.problem = "PKEXEC_UID \u201C" + text + "\u201D is not the id of an account on this computer";
            return who;
        }
        if (who.uid == 0)
            who.uid = uid_t(v);
    }
    who.home = SystemFolders::accountHome(who.uid);
    return who;
}

Places fixedPlaces(const std::string& prefix) { return SystemFolders::removalPlaces(prefix); }

Places systemPlaces(const Invoker& who) { return SystemFolders::systemPlaces(who.uid, who.home); }

std::string placeRefusal(const std::string& path, bool folder, const std::string& home, const Places& places)
{
    return SystemFolders::removalRefusal(path, folder, home, places);
}

Outcome remove(const std::string& path, const Invoker& who, const Places& places,
               const std::function<void()>& afterWalk)
{
    if (!who.problem.empty())
        return refusal(path, who.problem);
    using Verdict = SystemFolders::RemovalCheck::Verdict;
    SystemFolders::RemovalCheck check = SystemFolders::checkRemoval(path, who.uid, who.home, places);
    if (check.verdict == Verdict::absent)
        return absent();
    if (check.verdict != Verdict::allowed)
        return refusal(path, check.why);
    const Fd folder = std::move(check.folder);
    const Place item = check.item;
    const size_t slash = path.rfind('/');
    const std::string name = path.substr(slash + 1);

    if (afterWalk)
        afterWalk();

    Remover r;
    r.top = item;
    r.removeItem(folder.get(), name, path, item);
    r.outcome.kind = r.leftCount == 0 ? Outcome::Kind::removed : Outcome::Kind::incomplete;
    if (r.leftCount > r.outcome.messages.size())
        r.outcome.messages.push_back("and " + std::to_string(r.leftCount - r.outcome.messages.size()) +
                                     " more entries were left.");
    return r.outcome;
}

} // namespace kv::RootRemoval
