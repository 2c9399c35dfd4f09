/*
 * Turns a failed open of a serial device into a failure kind and a text the operator can act on.
 * portOpenFailure() sorts the errno: a missing device gets advice on cables and settings, a
 * refused one is checked against the user's groups, and a busy one starts a search for its holder.
 * That search goes through the open descriptors under /proc first and falls back to lock files. No
 * state is kept between calls, so a holder is a snapshot and may have exited by the time its name
 * is shown.
 */
#include "platform/PortDiagnosis.h"

#include "platform/Language.h"
#include "platform/MessageSink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace {

// The returned pointer is used, not the buffer: this form of strerror_r may answer with a fixed
// string and leave the buffer untouched.
QString systemWords(int error)
{
    char buffer[256];
    return QString::fromLocal8Bit(::strerror_r(error, buffer, sizeof buffer));
}

QString programOf(long pid)
{
    // The system ends the name with a newline, which trimmed() below removes. A process that has
    // exited meanwhile gives an empty name, and the texts then show the process id alone.
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLocal8Bit(comm.readAll()).trimmed();
}

bool alive(long pid)
{
    // Signal 0 delivers nothing and just tests whether the process exists; EPERM means it exists
    // but belongs to another user. The test for a positive id comes first because kill() takes 0
    // and negative numbers as process groups.
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// The names terminal programs give a line's lock file: the device's own name (LCK..ttyUSB0), and
// for a device in a folder of /dev the path with '_' for '/' (LCK..pts_3). A symbolic link is
// locked under its own name by some programs and under its target's by others.
QStringList lockNames(const QString &devicePath)
{
    QStringList names;
    // The canonical path is empty when the device does not exist, which leaves the names of the
    // given path. For example, /dev/pts/3 yields LCK..3 and LCK..pts_3, while /dev/ttyUSB0 yields
    // the same name repeatedly, hence the removal of duplicates below.
    for (const QString &path : {devicePath, QFileInfo(devicePath).canonicalFilePath()}) {
        if (path.isEmpty())
            continue;
        names << QStringLiteral("LCK..") + QFileInfo(path).fileName();
        if (path.startsWith(QLatin1String("/dev/")))
            names << QStringLiteral("LCK..") + path.mid(5).replace('/', '_');
    }
    names.removeDuplicates();
    return names;
}

// A lock file holds the process id as ten ASCII digits (the usual form) or as a binary int
// (an older one).
long lockOwner(const QString &lockPath)
{
    QFile f(lockPath);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = f.read(64);
    bool ok = false;
    // Text is tried first, so "      1234" with a newline gives 1234, and a four-byte file of
    // digits counts as text too. Only when that fails are exactly four bytes taken as an int in
    // the machine's own byte order. Anything else gives 0, which alive() rejects.
    const long ascii = bytes.trimmed().toLong(&ok);
    if (ok)
        return ascii;
    if (bytes.size() == 4) {
        int binary = 0;
        std::memcpy(&binary, bytes.constData(), 4);
        return binary;
    }
    return 0;
}

PortHolder lockHolder(const QString &devicePath)
{
    QStringList folders;
    for (const char *folder : {"/var/lock", "/run/lock"}) {
        // One folder is often a symbolic link to the other; comparing canonical paths avoids
        // searching it twice. A folder that does not exist gives an empty path and is left out.
        const QString canonical = QFileInfo(QString::fromLatin1(folder)).canonicalFilePath();
        if (!canonical.isEmpty() && !folders.contains(canonical))
            folders << canonical;
    }
    for (const QString &folder : folders)
        for (const QString &name : lockNames(devicePath)) {
            const QString path = folder + '/' + name;
            const long pid = lockOwner(path);
            // A lock left behind by a process that has ended does not stop the search; the next
            // name or folder may still lead to a live one.
            if (pid != long(::getpid()) && alive(pid))
                return {pid, programOf(pid), path};
        }
    return {};
}

// The pseudo-terminal index of a slave device, -1 for any other device.
int ptyIndex(dev_t device)
{
    const unsigned m = major(device);
    // Eight major numbers of 256 minors each form one run of indexes: major 136, minor 3 is 3, and
    // major 137, minor 4 is 260.
    return m >= 136 && m <= 143 ? int((m - 136) * 256 + minor(device)) : -1;
}

bool isPtyMaster(dev_t device)
{
    // Masters share this one device number whichever pseudo-terminal they belong to, so masterOf()
    // must still compare the index.
    return major(device) == 5 && minor(device) == 2;
}

// Whether a master descriptor of a process belongs to the pseudo-terminal with this index.
bool masterOf(const QString &fdinfoPath, int index)
{
    QFile info(fdinfoPath);
    if (!info.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : info.readAll().split('\n'))
        if (line.startsWith("tty-index:"))
            return line.mid(10).trimmed().toInt() == index;
    return false;
}

// Compares device numbers instead of paths, so a process that opened the line through a symbolic
// link or another node is found as well. The first process that qualifies ends the search.
PortHolder descriptorHolder(const QString &devicePath)
{
    struct stat target {};
    if (::stat(QFile::encodeName(devicePath).constData(), &target) != 0 || !S_ISCHR(target.st_mode))
        return {};
    // For a real serial line this is -1, which switches off the master check below.
    const int index = ptyIndex(target.st_rdev);
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return {};
    const long self = ::getpid();
    PortHolder found;
    while (dirent *entry = ::readdir(proc)) {
        char *end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // /proc also lists entries that are not processes; a name counts only if it is a positive
        // number to its last character.
        if (pid <= 0 || *end != '\0' || pid == self)
            continue;
        const std::string fdFolder = "/proc/" + std::string(entry->d_name) + "/fd";
        DIR *fds = ::opendir(fdFolder.c_str());
        if (!fds)
            continue; // gone, or another user's
        bool holdsLine = false, holdsMaster = false;
        while (dirent *fd = ::readdir(fds)) {
            if (fd->d_name[0] == '.')
                continue;
            const std::string link = fdFolder + '/' + fd->d_name;
            // Only descriptors of devices are looked at: a stat of a file on a dead network
            // share could hang.
            char name[64];
            // readlink() adds no terminating zero, so the length is checked before the five
            // characters are compared. A longer target is cut off, which does no harm as only its
            // start matters.
            const ssize_t n = ::readlink(link.c_str(), name, sizeof name - 1);
            if (n < 5 || std::strncmp(name, "/dev/", 5) != 0)
                continue;
            struct stat st {};
            // Following the /proc link reaches the file the process really has open, even if its
            // name in /dev has since been removed or reused.
            if (::stat(link.c_str(), &st) != 0 || !S_ISCHR(st.st_mode))
                continue;
            if (st.st_rdev == target.st_rdev)
                holdsLine = true;
            else if (index >= 0 && isPtyMaster(st.st_rdev) &&
                     masterOf(
                         QStringLiteral("/proc/%1/fdinfo/%2").arg(pid).arg(QString::fromLatin1(fd->d_name)),
                         index))
                holdsMaster = true;
        }
        ::closedir(fds);
        // Decided after the whole folder is read, because the master may be listed after the line
        // itself.
        if (holdsLine && !holdsMaster) {
            found = {pid, programOf(pid), QString()};
            break;
        }
    }
    ::closedir(proc);
    return found;
}

// What the operator can do about a device this user may not open: usually join its group.
QString permissionText(const QString &devicePath)
{
    struct stat st {};
    QString groupName;
    std::vector<char> groupBuffer(65536);
    struct group entry {};
    // Once found, g points to entry, whose strings lie in groupBuffer; both must stay alive until
    // the member list is walked below.
    struct group *g = nullptr;
    // Joining helps only where the group may read and write the device.
    if (::stat(QFile::encodeName(devicePath).constData(), &st) == 0 && st.st_gid != 0 &&
        (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP) &&
        ::getgrgid_r(st.st_gid, &entry, groupBuffer.data(), groupBuffer.size(), &g) == 0 && g)
        groupName = QString::fromLocal8Bit(g->gr_name);
    // Also reached when stat() fails, when the group is root's or lacks read or write access, and
    // when the group is unknown. Past this point st is filled in and g is not null.
    if (groupName.isEmpty())
        return tx("%1: permission denied. Only the administrator can give you access to it.",
                  "%1：没有权限。只有管理员可以为您开通。")
            .arg(devicePath);

    // The effective group is compared separately, since getgroups() need not include it.
    bool inSession = ::getegid() == st.st_gid;
    // The first call asks for the count and the second fills the list; max() turns a failure's -1
    // into an empty list.
    std::vector<gid_t> groups(std::max(0, ::getgroups(0, nullptr)));
    groups.resize(std::max(0, ::getgroups(int(groups.size()), groups.data())));
    for (gid_t id : groups)
        inSession = inSession || id == st.st_gid;
    if (inSession)
        return tx("%1: permission denied, although you are in its group \"%2\".",
                  "%1：没有权限（您已在它的用户组“%2”中）。")
            .arg(devicePath, groupName);

    // Listed in the group but not in this login's groups: joined since the session began.
    bool listed = false;
    std::vector<char> buffer(16384);
    passwd user{};
    passwd *u = nullptr;
    if (::getpwuid_r(::geteuid(), &user, buffer.data(), buffer.size(), &u) == 0 && u) {
        // A user's primary group is usually not repeated in the group's member list, so it is
        // compared on its own.
        listed = u->pw_gid == st.st_gid;
        for (char **member = g->gr_mem; member && *member; ++member)
            listed = listed || std::strcmp(*member, u->pw_name) == 0;
    }
    if (listed)
        return tx("%1: permission denied. You joined the group \"%2\" after this session began: log in again.",
                  "%1：没有权限。您在本次登录之后才加入用户组“%2”，请重新登录。")
            .arg(devicePath, groupName);
    return tx("%1: permission denied. Join the group \"%2\" (sudo usermod -aG %2 $USER) and log in again.",
              "%1：没有权限。请加入用户组“%2”（sudo usermod -aG %2 $USER）后重新登录。")
        .arg(devicePath, groupName);
}

} // namespace

PortHolder findPortLockHolder(const QString &devicePath)
{
    return lockHolder(devicePath);
}

PortHolder findPortHolder(const QString &devicePath)
{
    const PortHolder byDescriptor = descriptorHolder(devicePath);
    // Lock files still help where descriptors cannot: they can name a process of another user
    // whose descriptor folder is closed to this one.
    return byDescriptor.pid ? byDescriptor : lockHolder(devicePath);
}

PortOpenResult portOpenFailure(const QString &devicePath, int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENXIO:
    case ENODEV:
    case EIO: {
        // For ENOENT the system's words would merely repeat the message; for the other errors they
        // tell the cases apart.
        const QString words = error == ENOENT ? QString() : QStringLiteral(" (%1)").arg(systemWords(error));
        if (windowlessRun())
            return {PortFailure::NoSuchDevice,
                    tx("%1: no such device%2. Check the cable and the adapter, or give another device "
                       "with --com1 or --com2.",
                       "%1：没有这个设备%2。请检查通讯线和串口适配器，或用 --com1 或 --com2 指定其它设备。")
                        .arg(devicePath, words)};
        return {
            PortFailure::NoSuchDevice,
            tx("%1: no such device%2. Check the cable and the adapter, or choose another device in the "
               "port menu's Devices dialog.",
               "%1：没有这个设备%2。请检查通讯线和串口适配器，或在通信口菜单的“设备”对话框中选择其它设备。")
                .arg(devicePath, words)};
    }
    case EACCES:
    case EPERM: return {PortFailure::PermissionDenied, permissionText(devicePath)};
    case EBUSY: return portBusy(devicePath, findPortHolder(devicePath));
    // The errno already tells what the path is, so the directory type stands in for a mode read by
    // stat().
    case EISDIR: return notASerialDevice(devicePath, S_IFDIR);
    default: return {PortFailure::Other, QStringLiteral("%1: %2").arg(devicePath, systemWords(error))};
    }
}

// An empty lockFile means the holder was found by its descriptor, hence "in use" instead of
// "locked". The values go into one arg() call, which fills the places in a single pass, so a "%3"
// inside a program name stays as it is.
PortOpenResult portBusy(const QString &devicePath, const PortHolder &holder)
{
    QString text;
    if (holder.pid == 0)
        text = tx("%1: in use by another program.", "%1：正被其它程序使用。").arg(devicePath);
    else if (!holder.lockFile.isEmpty())
        text = holder.program.isEmpty()
                   ? tx("%1: locked by process %2 (%3).", "%1：已被进程 %2 锁定（%3）。")
                         .arg(devicePath, QString::number(holder.pid), holder.lockFile)
                   : tx("%1: locked by %2 (process %3, %4).", "%1：已被 %2（进程 %3）锁定（%4）。")
                         .arg(devicePath, holder.program, QString::number(holder.pid), holder.lockFile);
    else
        text = holder.program.isEmpty() ? tx("%1: in use by process %2.", "%1：正被进程 %2 使用。")
                                              .arg(devicePath, QString::number(holder.pid))
                                        : tx("%1: in use by %2 (process %3).", "%1：正被 %2（进程 %3）使用。")
                                              .arg(devicePath, holder.program, QString::number(holder.pid));
    return {PortFailure::Busy, text};
}

// Only the file type bits of the mode matter. The character device case relies on the caller
// having found that the device is not a terminal.
PortOpenResult notASerialDevice(const QString &devicePath, mode_t mode)
{
    QString text;
    if (S_ISREG(mode))
        text = tx("%1: a file, not a serial device.", "%1：是文件，不是串口设备。");
    else if (S_ISDIR(mode))
        text = tx("%1: a folder, not a serial device.", "%1：是文件夹，不是串口设备。");
    else if (S_ISFIFO(mode))
        text = tx("%1: a pipe (FIFO), not a serial device.", "%1：是管道（FIFO），不是串口设备。");
    else if (S_ISCHR(mode))
        text = tx("%1: a device that is no serial line.", "%1：是设备，但不是串口。");
    else
        text = tx("%1: not a serial device.", "%1：不是串口设备。");
    return {PortFailure::NotASerialDevice, text.arg(devicePath)};
}
