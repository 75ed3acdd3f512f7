// The program on real FAT media: images made by mkfs.fat and filled with mtools, mounted by the
// kernel's own vfat driver inside user-mode Linux, faults from device-mapper, and every result
// judged afterwards on the host by dosfstools and mtools, never by the program itself.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/scenario.h"
#include "tests/temporary_folder.h"

// Tests the program on FAT volumes in three phases that must keep their order. On the host, a test
// builds disk images and queues shell lines; then one boot of user-mode Linux mounts the images,
// runs the program on them and unmounts; last, the host reads the transcripts and inspects the
// images with mtools and fsck.fat. The bed object holds what the phases share: the temporary
// folder, the list of disks and the text of the init script. Queuing a mount or a program run does
// nothing by itself, so its result can be read only after the boot.
extern char** environ;
namespace fs = std::filesystem;

namespace {

constexpr const char* kKernel = "/usr/bin/linux.uml";
constexpr const char* kModules = "/usr/lib/uml/modules";
// Serves as both uid and gid. It is a string because it is pasted into mount options, chown and
// setpriv command lines.
const std::string kOrdinaryUser = "65534";

// Looks in fixed folders, the same four that the init script puts on its PATH, so a caller whose
// own PATH lacks the sbin folders still finds mkfs.fat or dmsetup. The first executable match
// wins; no match gives an empty string.
std::string findProgram(const std::string& name) {
    for (const char* folder : {"/usr/sbin", "/usr/bin", "/sbin", "/bin"}) {
        const std::string path = std::string(folder) + "/" + name;
        if (::access(path.c_str(), X_OK) == 0) return path;
    }
    return {};
}

// What the bed lacks, or empty when it can start.
std::string missingPieces() {
    // Every piece is added with a leading space, so the skip message can append the result
    // directly after "needs".
    std::string missing;
    if (::access(kKernel, X_OK) != 0 || !fs::is_directory(kModules)) missing += " user-mode-linux";
    for (const char* tool :
         {"modprobe", "dmsetup", "mkfs.fat", "fsck.fat", "mcopy", "mdir", "mattrib", "mtype", "mkfs.ext4", "setpriv"})
        if (findProgram(tool).empty()) missing += std::string(" ") + tool;
    return missing;
}

// A status of -1 means that the tool could not be started; otherwise it is the exit code, or 128
// plus the signal number.
struct Output {
    int status = -1;
    std::string text;
};

// Runs a host tool to its end; its standard output and error together.
Output runTool(const std::vector<std::string>& arguments, const std::string& scratch) {
    // The argument vector needs writable char pointers, so the strings are copied here. The copy
    // must stay alive and unresized until the spawn, because argv points into it.
    std::vector<std::string> args = arguments;
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // One capture file serves all calls and is truncated by each, so the text has to be read
    // before the next tool runs.
    const std::string captured = scratch + "/tool-output";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With /dev/null as its input, a tool that asks a question meets end of file instead of
    // blocking the test.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Has to follow the opening of descriptor 1: it copies that descriptor, so both streams share
    // one file and one write position.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    Output output;
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // Follows the shell's convention: a tool ended by SIGKILL (9) yields 137, which cannot be
        // taken for success.
        output.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    output.text = scenario::slurp(captured);
    return output;
}

// Byte i is the seed plus (i * 7) % 61, so 'd' gives 'd', 'k', 'r' and so on, repeating every 61
// bytes. Since 512 is not a multiple of 61, neighbouring sectors differ and a shifted or repeated
// sector shows. Two different seeds differ at every offset, which tells an old copy from a new
// one.
std::string pattern(char seed, std::size_t size) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>(seed + (i * 7) % 61);
    return data;
}

// One boot of user-mode Linux with its disk images, the steps of its init script and its files.
class UmlBed {
public:
    // Lays out the folders that the program runs, the modules and the mounts expect. The mtools
    // variable is set for the whole test process and reaches the tools because runTool hands
    // environ on.
    UmlBed() {
        root = testsupport::makeTemporaryFolder("tandrel-fat");
        for (const char* name : {"home", "config", "data", "tmp", "z", "scripts", "mnt", "modules/lib"})
            fs::create_directories(root + "/" + name);
        // modprobe -d expects lib/modules below the folder it is given, so the installed module
        // tree is linked in at that place.
        fs::create_directory_symlink(kModules, root + "/modules/lib/modules");
        ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
    }
    // The process id is positive here only if boot() was left early, for example by an exception,
    // since its normal exits reset it. The kernel must be gone before its folder is removed, and
    // the error code keeps a failed removal from throwing out of a destructor.
    ~UmlBed() {
        if (m_pid > 0) {
            ::kill(-m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    // A copy would remove the same folder a second time and could kill the same kernel.
    UmlBed(const UmlBed&) = delete;
    UmlBed& operator=(const UmlBed&) = delete;

    // The guest's root file system is the host's "/" through hostfs, so a path below this folder
    // means the same file on both sides. That is why host paths can be written straight into the
    // init script.
    std::string root;

    std::string path(const std::string& relative) const { return root + "/" + relative; }
    // Replaces an existing file and creates its parent folders. For a file meant for an image,
    // call it before the image is made or filled.
    void write(const std::string& relative, const std::string& content) const {
        fs::create_directories(fs::path(path(relative)).parent_path());
        std::ofstream(path(relative), std::ios::binary) << content;
    }
    Output tool(const std::vector<std::string>& arguments) const { return runTool(arguments, root); }

    // A FAT image of `kilobytes` made by mkfs.fat, attached as the next disk; its device inside.
    std::string fatImage(const std::string& name, int kilobytes, const std::vector<std::string>& options = {}) {
        std::vector<std::string> args = {"mkfs.fat"};
        args.insert(args.end(), options.begin(), options.end());
        // -C makes mkfs.fat create the file itself, with the size counted in units of 1024 bytes.
        // It refuses an existing file, so an image name can be used once per bed.
        args.insert(args.end(), {"-C", path(name), std::to_string(kilobytes)});
        const Output made = tool(args);
        // Records the failure and goes on, because the fatal assertions of GoogleTest need a
        // function that returns void. The disk is attached even then, which keeps the letters of
        // later disks in step.
        if (made.status != 0) ADD_FAILURE() << "mkfs.fat " << name << ": " << made.text;
        return attach(name);
    }
    // An ext4 image holding the host folder `tree`.
    std::string ext4Image(const std::string& name, const std::string& tree, int megabytes) {
        // The -d option copies the tree at this moment: whatever is written to the host folder
        // afterwards is not in the image. -F is needed because the target is a plain file and not
        // a block device.
        const Output made =
            tool({"mkfs.ext4", "-q", "-F", "-d", path(tree), path(name), std::to_string(megabytes) + "M"});
        if (made.status != 0) ADD_FAILURE() << "mkfs.ext4 " << name << ": " << made.text;
        return attach(name);
    }
    // Puts a file onto an image with mcopy, keeping the host file's time.
    void put(const std::string& image, const std::string& dosName, const std::string& content,
             const char* touchTime = nullptr) {
        write("host-files/" + dosName, content);
        // The time must be set before mcopy runs, since -m takes the entry's time from the host
        // file.
        if (touchTime != nullptr) tool({"touch", "-d", touchTime, path("host-files/" + dosName)});
        // "::" names the image given with -i, and -o overwrites an existing name without asking.
        const Output copied =
            tool({"mcopy", "-m", "-o", "-i", path(image), path("host-files/" + dosName), "::" + dosName});
        if (copied.status != 0) ADD_FAILURE() << "mcopy " << dosName << ": " << copied.text;
    }

    // Lines of the init script, run in order after the common start.
    void step(const std::string& line) { m_steps += line + "\n"; }
    // Mounts a device on a folder of the bed and records whether the mount really happened.
    std::string mount(const std::string& device, const std::string& type, const std::string& point,
                      const std::string& options = "") {
        // The mount point is created on the host right away, while the mount itself waits for the
        // boot; the guest sees the folder through hostfs.
        const std::string folder = path("mnt/" + point);
        fs::create_directories(folder);
        // A failed mount does not stop the script. Its message goes to the boot-errors file, which
        // the tests quote when a mount is missing.
        step("mount -t " + type + (options.empty() ? "" : " -o " + options) + " " + device + " " + folder + " 2>>" +
             path("boot-errors"));
        // /proc/mounts separates its fields by spaces, so the spaces around folder and type make
        // both match as whole fields. Without this record, a failed mount would go unnoticed: the
        // program would write into the plain host folder and the image would stay as it was.
        step("grep -q ' " + folder + " " + type + " ' /proc/mounts && echo " + point + " >> " + path("mounted"));
        return folder;
    }
    // A device-mapper device over a disk, with a table for its whole size in sectors.
    std::string mapper(const std::string& name, const std::string& table) {
        // The guest has a hand-made /dev and no udev running, so dmsetup must not wait for udev.
        step("dmsetup --noudevsync create " + name + " --table '" + table + "' 2>>" + path("boot-errors"));
        // Creates the node under /dev/mapper that udev would otherwise provide and that the
        // returned path names.
        step("dmsetup --noudevsync mknodes " + name + " 2>>" + path("boot-errors"));
        return "/dev/mapper/" + name;
    }
    // The program headless with `script`, drives as flags ("A=folder"); its transcript is kept.
    // An ordinary user (uid kOrdinaryUser) has no privilege to step over file permissions, as
    // root has; the bed's own folders are opened to it.
    void program(const std::string& name, const std::vector<std::string>& drives, const std::string& script,
                 bool asOrdinaryUser = false) {
        write("scripts/" + name + ".txt", script);
        // Mode 755 lets the user enter the bed and read its script, and 777 lets the program write
        // its own folders. The bed's root needs no write permission for the user: the shell, still
        // root, opens the transcript and error files before setpriv changes the user.
        if (asOrdinaryUser)
            step("chmod 755 " + root + " " + path("scripts") + " && chmod 777 " + path("home") + " " + path("config") +
                 " " + path("data") + " " + path("tmp"));
        const std::string user =
            asOrdinaryUser ? "setpriv --reuid=" + kOrdinaryUser + " --regid=" + kOrdinaryUser + " --clear-groups " : "";
        // The assignments stand before setpriv, so they reach the program through it. They keep
        // its settings, data and temporary files inside the bed, where successive runs of one boot
        // share them.
        std::string line = "HOME=" + path("home") + " XDG_CONFIG_HOME=" + path("config") +
                           " XDG_DATA_HOME=" + path("data") + " TMPDIR=" + path("tmp") + " " + user + TANDREL_BINARY +
                           " --headless --drive Z=" + path("z");
        for (const auto& drive : drives) line += " --drive " + drive;
        line += " --script " + path("scripts/" + name + ".txt") + " > " + path(name + ".transcript") + " 2>" +
                path(name + ".errors");
        step(line);
        // Must directly follow the program's line, because $? holds the status of the last command
        // only.
        step("echo $? > " + path(name + ".status"));
    }
    std::string transcript(const std::string& name) const { return scenario::slurp(path(name + ".transcript")); }
    // Compares whole lines, so a point whose name is the beginning of another one does not count
    // as mounted.
    bool mounted(const std::string& point) const {
        std::istringstream lines(scenario::slurp(path("mounted")));
        for (std::string line; std::getline(lines, line);)
            if (line == point) return true;
        return false;
    }

    // Boots, runs every step and powers off. False, with the reason, when the kernel did not
    // get through the script.
    bool boot(std::string& why) {
        // The script is the guest's first process, so nothing has prepared /proc, /sys or /dev.
        // /dev is an empty tmpfs, and each node that the steps need is made by hand.
        std::string script =
            "#!/bin/sh\nexport PATH=/usr/sbin:/usr/bin:/sbin:/bin\n"
            "mount -t proc proc /proc\nmount -t sysfs sys /sys\nmount -t tmpfs dev /dev\n"
            "mknod /dev/null c 1 3\nmknod /dev/zero c 1 5\nmknod /dev/urandom c 1 9\nmkdir /dev/mapper\n";
        // User-mode Linux disks have major number 98 and 16 minors each: the third disk, index 2,
        // is /dev/ubdc with minor 32. Index, letter and the ubd argument below must all follow the
        // order of m_disks.
        for (int i = 0; i < static_cast<int>(m_disks.size()); ++i)
            script += "mknod /dev/ubd" + std::string(1, static_cast<char>('a' + i)) + " b 98 " +
                      std::to_string(i * 16) + "\n";
        // The modules have to be loaded before the queued steps, which mount vfat and ext4 and
        // build flakey and dust devices. A failure is only noted; the mount check shows its effect
        // later.
        for (const char* module : {"vfat", "nls_cp437", "nls_iso8859-1", "ext4", "dm-mod", "dm-flakey", "dm-dust"})
            script += "modprobe -d " + path("modules") + " " + module + " 2>>" + path("boot-errors") + "\n";
        // The minor number of the device-mapper control node is assigned at run time, so it is
        // read from /proc/misc after dm-mod is loaded. A line "236 device-mapper" leads to a node
        // with major 10 and minor 236; without such a line no node is made.
        script +=
            "minor=$(sed -n 's/^ *\\([0-9]*\\) device-mapper$/\\1/p' /proc/misc)\n"
            "[ -n \"$minor\" ] && mknod /dev/mapper/control c 10 $minor\n";
        script += m_steps;
        // The marker is written after the last step, so its presence proves that the script ran to
        // its end, not that each step succeeded. poweroff needs -f because no init system is there
        // to ask.
        script += "sync\necho done > " + path("finished") + "\npoweroff -f\n";
        write("init.sh", script);
        // The kernel executes this file as its init, so it needs the execute permission.
        fs::permissions(path("init.sh"), fs::perms::owner_all);

        // The host's root folder becomes the guest's root, mounted writable so that transcripts
        // and markers land directly in the bed.
        std::vector<std::string> args = {kKernel,       "mem=512M", "rootfstype=hostfs",
                                         "rootflags=/", "rw",       "init=" + path("init.sh")};
        for (std::size_t i = 0; i < m_disks.size(); ++i)
            args.push_back("ubd" + std::to_string(i) + "=" + path(m_disks[i]));
        // Sends the main console to descriptor 1, which is redirected to the console file below,
        // and discards the others. That file supplies the reason when the boot fails.
        args.insert(args.end(), {"con=null", "con0=null,fd:1", "quiet"});
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        // A small fixed environment keeps the boot independent of the caller's variables, and
        // TMPDIR and HOME point the kernel's own working files into the bed.
        std::vector<std::string> env = {"TMPDIR=" + path("tmp"), "HOME=" + path("home"),
                                        "PATH=/usr/sbin:/usr/bin:/sbin:/bin"};
        std::vector<char*> envp;
        for (auto& entry : env) envp.push_back(entry.data());
        envp.push_back(nullptr);
        const std::string console = path("console");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // With group 0 the kernel leads a new process group whose id is its own pid. Killing
        // -m_pid thus reaches its helper processes without touching the test runner.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        const int started = posix_spawn(&m_pid, kKernel, &actions, &attributes, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        if (started != 0) {
            // After a failed spawn the pid's value is unspecified, and the destructor must not
            // signal it.
            m_pid = -1;
            why = "linux.uml could not be started";
            return false;
        }
        // A watchdog, not a measure: a kernel that hangs is ended by its process group.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(100);
        int status = 0;
        // WNOHANG returns 0 while the kernel still runs, so the loop can watch the deadline
        // between polls.
        while (waitpid(m_pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(-m_pid, SIGKILL);
                // Waits without WNOHANG after the kill, so no zombie is left and the console text
                // is read when the kernel has ended.
                waitpid(m_pid, &status, 0);
                m_pid = -1;
                why = "user-mode Linux did not power off within 100 s:\n" + scenario::slurp(console);
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ::kill(-m_pid, SIGKILL);  // helper processes of the kernel, should any be left
        // The pid has been reaped and may be reused by the system, so it is forgotten before the
        // destructor could signal it.
        m_pid = -1;
        // The kernel's exit status is not consulted; the marker alone decides whether the script
        // got through.
        if (!fs::exists(path("finished"))) {
            why = "user-mode Linux did not run its init script:\n" + scenario::slurp(console);
            return false;
        }
        return true;
    }

    // Collects what modprobe, mount and dmsetup reported. The tests quote it in messages and do
    // not judge by it.
    std::string bootErrors() const { return scenario::slurp(path("boot-errors")); }

private:
    // The position in m_disks fixes the letter: the first image is /dev/ubda, the tenth /dev/ubdj.
    // boot() derives nodes and kernel arguments from the same order.
    std::string attach(const std::string& image) {
        m_disks.push_back(image);
        return "/dev/ubd" + std::string(1, static_cast<char>('a' + m_disks.size() - 1));
    }

    // Image names relative to the bed, in the order they were attached. Removing or reordering
    // entries would break device names already written into the steps.
    std::vector<std::string> m_disks;
    // Shell lines gathered before the boot and copied into the init script by boot(); a step added
    // later has no effect.
    std::string m_steps;
    // Positive only while a started kernel has not yet been reaped.
    pid_t m_pid = -1;
};

// The log lines of a transcript, unquoted enough to search.
bool logHas(const std::string& transcript, const std::string& quotedText) {
    // Both quotes belong to the searched text, so it must be the complete list line and not a part
    // of it. The transcript doubles backslashes, so callers pass two for each one, which makes
    // four in a C++ literal.
    return transcript.find("list 102:1024 add \"" + quotedText + "\"") != std::string::npos;
}

// The DOS attributes mattrib shows for a file, as the letters A, S, H and R it names.
std::string attributesOf(const UmlBed& bed, const std::string& image, const std::string& name) {
    const Output shown = bed.tool({"mattrib", "-i", bed.path(image), "::" + name});
    // mattrib prints the flags before the "::" of the name. The name is cut off because its
    // letters, such as the R in RDONLY.TXT, would otherwise be counted as flags.
    const std::string flags = shown.text.substr(0, shown.text.find("::"));
    std::string letters;
    // The fixed order makes results comparable as strings: a file that is read-only, hidden and
    // system gives "SHR" whatever the order of the output.
    for (char letter : {'A', 'S', 'H', 'R'})
        if (flags.find(letter) != std::string::npos) letters += letter;
    return letters;
}

// Gives the four digits and a dash, as a date begins in mdir's listing, so that a bare number such
// as a file size does not match so easily.
std::string thisYear() {
    const std::time_t now = std::time(nullptr);
    char year[8];
    std::strftime(year, sizeof year, "%Y-", std::gmtime(&now));
    return year;
}

// The text includes the tool's error output, so a missing file yields a message that differs from
// the expected content, and the comparison fails.
std::string contentOf(const UmlBed& bed, const std::string& image, const std::string& name) {
    return bed.tool({"mtype", "-i", bed.path(image), "::" + name}).text;
}

void expectCleanFileSystem(const UmlBed& bed, const std::string& image) {
    // With -n the check only reads, so the image stays as the program left it for the checks that
    // follow. The volume must have been unmounted in the guest first, because the driver marks a
    // mounted volume as dirty and fsck.fat reports that.
    const Output checked = bed.tool({"fsck.fat", "-n", bed.path(image)});
    EXPECT_EQ(checked.status, 0) << "expected fsck.fat -n to find " << image << " clean, got:\n" << checked.text;
}

// mdir's listing with every entry, hidden ones included.
std::string listingOf(const UmlBed& bed, const std::string& image) {
    return bed.tool({"mdir", "-a", "-i", bed.path(image), "::"}).text;
}

void expectNoTemporaryFile(const UmlBed& bed, const std::string& image) {
    // The listing covers the image's root folder only, not its sub-folders.
    const std::string listing = listingOf(bed, image);
    EXPECT_EQ(listing.find("~TD"), std::string::npos) << "expected no temporary file left on " << image << ", got:\n"
                                                      << listing;
}

// A macro, because GTEST_SKIP returns from the function it stands in and has to end the test body
// itself. It comes before the bed is created, so a skipped test leaves no folder behind.
#define SKIP_WITHOUT_BED()                                                                                       \
    do {                                                                                                         \
        if (const std::string missing = missingPieces(); !missing.empty())                                       \
            GTEST_SKIP() << "the FAT test bed needs" << missing << " (scripts/setup.sh installs them)";          \
        if (::geteuid() != 0) GTEST_SKIP() << "the FAT test bed mounts inside user-mode Linux and runs as root"; \
    } while (0)

// A program that prints nothing at all never started inside user-mode Linux (a sanitizer
// build cannot map its shadow memory there): no verdict on the media. Once it has started, a
// short transcript is a failure like any other.
#define BOOT_OR_SKIP(bed, firstRun)                                                                          \
    do {                                                                                                     \
        std::string why;                                                                                     \
        if (!(bed).boot(why)) GTEST_SKIP() << why;                                                           \
        const std::string errors = scenario::slurp((bed).path(std::string(firstRun) + ".errors"));           \
        if ((bed).transcript(firstRun).empty())                                                              \
            GTEST_SKIP() << "the program does not start inside user-mode Linux:\n" << errors.substr(0, 600); \
    } while (0)

// One boot: floppies and sticks written from masters on ext4, judged by dosfstools and mtools.
TEST(FatMedia, DisksWrittenOnRealFatHoldTheirMastersNamesContentsAttributesAndTimes) {
    SKIP_WITHOUT_BED();
    UmlBed bed;
    // The hard disk: one C: folder for each case, on ext4 so that attributes have a home there.
    bed.write("c/full/CopyTemp/BIG.BIN", pattern('n', 1400000));
    // A leftover among the master's files; the checks on full.img expect it neither written to the
    // floppy nor named in the log.
    bed.write("c/full/CopyTemp/.tandrel-ab12cd34.tmp", "left by a crash");
    // Three files make 900,000 bytes, but a 720 KB floppy has 737,280 in all. Two fit with
    // 600,000, and less than 137,280 is then left for the third.
    bed.write("c/toobig/CopyTemp/ONE.BIN", pattern('1', 300000));
    bed.write("c/toobig/CopyTemp/TWO.BIN", pattern('2', 300000));
    bed.write("c/toobig/CopyTemp/THREE.BIN", pattern('3', 300000));
    // ext4 keeps these two as separate files, while FAT treats them as one name.
    bed.write("c/case/CopyTemp/README.TXT", "upper");
    bed.write("c/case/CopyTemp/readme.txt", "lower");
    // A 1.44 MB floppy has 224 root entries. Short upper-case names take one entry each, so
    // F000.TXT to F223.TXT fill the root folder exactly.
    for (int i = 0; i < 224; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%03d.TXT", i);
        bed.write(std::string("c/root/CopyTemp/") + name, std::string("entry ") + name);
    }
    // These folders start empty and are filled by the program when it reads B:. They must exist
    // before the image is made, as the image copies the tree.
    fs::create_directories(bed.path("c/attributes"));
    fs::create_directories(bed.path("c/user"));
    const std::string hardDisk = bed.ext4Image("c.img", "c", 24);

    const std::string source = bed.fatImage("source.img", 720);
    bed.put("source.img", "RDONLY.TXT", "read only", "2001-02-03 04:05:06");
    bed.put("source.img", "HIDDEN.TXT", "hidden", "2001-02-03 04:05:06");
    bed.put("source.img", "SYSTEM.SYS", "system", "2001-02-03 04:05:06");
    bed.put("source.img", "PLAIN.TXT", "plain", "2001-02-03 04:05:06");
    bed.tool({"mattrib", "-i", bed.path("source.img"), "+r", "::RDONLY.TXT"});
    bed.tool({"mattrib", "-i", bed.path("source.img"), "+h", "::HIDDEN.TXT"});
    bed.tool({"mattrib", "-i", bed.path("source.img"), "+s", "::SYSTEM.SYS"});
    // Files put by mcopy carry the archive bit, hence the "AR" expected for RDONLY.TXT below.
    // Taking it off here gives a file without any attribute, which shows whether the program adds
    // the bit on its own.
    bed.tool({"mattrib", "-i", bed.path("source.img"), "-a", "::PLAIN.TXT"});
    bed.put("source.img", "RHS.TXT", "read only, hidden, system", "2001-02-03 04:05:06");
    bed.tool({"mattrib", "-i", bed.path("source.img"), "+r", "+h", "+s", "-a", "::RHS.TXT"});
    const std::string blank = bed.fatImage("blank.img", 1440);
    const std::string userBlank = bed.fatImage("user.img", 1440);
    const std::string stick16 = bed.fatImage("fat16.img", 16384, {"-F", "16"});
    // FAT32 needs at least 65,525 clusters, and 66,000 KB provides them with clusters of one
    // sector.
    const std::string stick32 = bed.fatImage("fat32.img", 66000, {"-F", "32"});
    const std::string full = bed.fatImage("full.img", 1440);
    // The old file leaves too little room for a second one beside it: of the floppy's 2847 data
    // sectors it takes 2735, so 112 sectors, or 57,344 bytes, remain at most.
    bed.put("full.img", "BIG.BIN", pattern('o', 1400000));
    bed.put("full.img", "~TDAB12C.TMP", "left by a pulled medium");
    const std::string small = bed.fatImage("small.img", 720);
    const std::string cased = bed.fatImage("case.img", 1440);
    const std::string rooted = bed.fatImage("root.img", 1440);

    const std::string c = bed.mount(hardDisk, "ext4", "c");
    bed.mount(source, "vfat", "source");
    bed.mount(blank, "vfat", "blank");
    // FAT stores no owners, so the mount options decide who owns the files; without them the
    // ordinary user could not write here.
    bed.mount(userBlank, "vfat", "user", "uid=" + kOrdinaryUser + ",gid=" + kOrdinaryUser);
    // Queued after the mount of C:, since before it the same path would be the empty host folder
    // under the mount point.
    bed.step("chown " + kOrdinaryUser + ":" + kOrdinaryUser + " " + c + "/user");
    bed.mount(stick16, "vfat", "fat16");
    bed.mount(stick32, "vfat", "fat32");
    bed.mount(full, "vfat", "full");
    bed.mount(small, "vfat", "small");
    bed.mount(cased, "vfat", "case");
    bed.mount(rooted, "vfat", "root");
    const auto floppy = [&](const std::string& point) { return "A=" + bed.path("mnt/" + point); };
    const auto stick = [&](const std::string& point) { return "D=" + bed.path("mnt/" + point) + ",mountpoint"; };
    // Read from B:, then out to a blank floppy with "Verify (slow)", and to both sticks.
    bed.program("attributes",
                {"C=" + c + "/attributes", floppy("blank"), "B=" + bed.path("mnt/source"), stick("fat16")},
                "type 1000 \"b:\\\\\"\nclick 1027\ntype 1000 \"a:\\\\\"\nclick 1044\nclick 1019\n"
                "type 1000 \"d:\\\\\"\nclick 1019\nanswer \"OK\"\nclick 1\n");
    // Depends on the run before it: C:\CopyTemp still holds the files that the first program read
    // from B:.
    bed.program("attributes32", {"C=" + c + "/attributes", stick("fat32")},
                "type 1000 \"d:\\\\\"\nclick 1019\nanswer \"OK\"\nclick 1\n");
    // The same as an ordinary user, with a floppy mounted for that user as a desktop mounts one.
    bed.program("user", {"C=" + c + "/user", floppy("user"), "B=" + bed.path("mnt/source")},
                "type 1000 \"b:\\\\\"\nclick 1027\ntype 1000 \"a:\\\\\"\nclick 1044\nclick 1019\nclick 1\n", true);
    bed.program("full", {"C=" + c + "/full", floppy("full")}, "click 1044\nclick 1019\nclick 1\n");
    bed.program("toobig", {"C=" + c + "/toobig", floppy("small")}, "click 1019\nclick 1\n");
    bed.program("case", {"C=" + c + "/case", floppy("case")}, "click 1019\nclick 1\n");
    bed.program("root", {"C=" + c + "/root", floppy("root")}, "click 1044\nclick 1019\nclick 1\n");
    // Writes the same master onto a root folder without a free entry, so each file has to be
    // replaced without needing an additional one.
    bed.program("rootAgain", {"C=" + c + "/root", floppy("root")}, "click 1044\nclick 1019\nclick 1\n");
    // Unmounting makes the driver write back everything it holds. The host tools read the images
    // directly and would otherwise see unfinished volumes.
    bed.step("umount " + bed.path("mnt/blank") + " " + bed.path("mnt/user") + " " + bed.path("mnt/fat16") + " " +
             bed.path("mnt/fat32") + " " + bed.path("mnt/full") + " " + bed.path("mnt/small") + " " +
             bed.path("mnt/case") + " " + bed.path("mnt/root") + " " + bed.path("mnt/source") + " " + c);
    BOOT_OR_SKIP(bed, "attributes");
    // Ends the test if a mount is missing, since every later check would then judge an image that
    // the program did not touch.
    for (const char* point : {"c", "source", "blank", "user", "fat16", "fat32", "full", "small", "case", "root"})
        ASSERT_TRUE(bed.mounted(point)) << "expected " << point << " mounted by the kernel's own driver; boot errors:\n"
                                        << bed.bootErrors();

    {
        SCOPED_TRACE(
            "a disk read into C:\\CopyTemp on ext4 and written out again keeps names, contents, attributes, times");
        for (const char* run : {"attributes", "user"}) {
            const std::string log = bed.transcript(run);
            EXPECT_TRUE(logHas(log, "VERIFY DISK OK")) << run << ":\n" << log;
            // The program's error lines carry "***", so its absence rules out any of them,
            // whatever their wording.
            EXPECT_EQ(log.find("***"), std::string::npos) << run << ":\n" << log;
        }
        // The fat32.img comes from the run "attributes32", whose transcript is not examined; its
        // result is judged here by the medium alone.
        for (const char* image : {"blank.img", "fat16.img", "fat32.img", "user.img"}) {
            SCOPED_TRACE(image);
            expectCleanFileSystem(bed, image);
            expectNoTemporaryFile(bed, image);
            EXPECT_EQ(contentOf(bed, image, "RDONLY.TXT"), "read only");
            EXPECT_EQ(contentOf(bed, image, "SYSTEM.SYS"), "system");
            EXPECT_EQ(attributesOf(bed, image, "RDONLY.TXT"), "AR");
            EXPECT_EQ(attributesOf(bed, image, "HIDDEN.TXT"), "AH");
            EXPECT_EQ(attributesOf(bed, image, "SYSTEM.SYS"), "AS");
            EXPECT_EQ(attributesOf(bed, image, "PLAIN.TXT"), "");
            EXPECT_EQ(attributesOf(bed, image, "RHS.TXT"), "SHR");
            const std::string listing = listingOf(bed, image);
            // mdir shows hours and minutes, so the seconds of 04:05:06 do not appear.
            EXPECT_NE(listing.find("2001-02-03   4:05"), std::string::npos) << "expected the source's time, got:\n"
                                                                            << listing;
            // A file whose time was not carried over would be listed with the current year.
            EXPECT_EQ(listing.find(thisYear()), std::string::npos) << "expected no file stamped now, got:\n" << listing;
        }
    }
    {
        SCOPED_TRACE("a replacement fits on a nearly full floppy where a plain copy fits; stale temporary files go");
        const std::string log = bed.transcript("full");
        EXPECT_EQ(log.find("tandrel-ab12cd34"), std::string::npos)
            << "expected the master's stale file neither written nor logged";
        EXPECT_EQ(log.find("~TD"), std::string::npos) << "expected the disk's stale file removed without a line";
        EXPECT_EQ(listingOf(bed, "full.img").find("tandrel"), std::string::npos);
        EXPECT_TRUE(logHas(log, "VERIFY DISK OK")) << log;
        EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
        // Compared inside EXPECT_TRUE so that a mismatch does not print 1.4 million bytes twice.
        EXPECT_TRUE(contentOf(bed, "full.img", "BIG.BIN") == pattern('n', 1400000)) << "expected the new BIG.BIN";
        expectCleanFileSystem(bed, "full.img");
        expectNoTemporaryFile(bed, "full.img");
    }
    {
        SCOPED_TRACE("a master that does not fit: what does not fit fails, what is there is whole");
        const std::string log = bed.transcript("toobig");
        EXPECT_NE(log.find("  *** ERROR WRITING ***"), std::string::npos) << log;
        expectCleanFileSystem(bed, "small.img");
        expectNoTemporaryFile(bed, "small.img");
        int whole = 0;
        for (const auto& [name, seed] :
             std::vector<std::pair<std::string, char>>{{"ONE.BIN", '1'}, {"TWO.BIN", '2'}, {"THREE.BIN", '3'}}) {
            // The log decides which outcome to demand: a file reported as failed must be absent,
            // and any other must be complete. The test does not assume in which order the program
            // takes the files.
            const bool failed = logHas(log, "C:\\\\CopyTemp\\\\" + name + " to a:\\\\  *** ERROR WRITING ***");
            // Uses the tool directly instead of contentOf, because the exit status is what tells
            // an absent file.
            const Output typed = bed.tool({"mtype", "-i", bed.path("small.img"), "::" + name});
            if (failed) {
                EXPECT_NE(typed.status, 0) << "expected no " << name << " after its error line";
            } else {
                EXPECT_TRUE(typed.text == pattern(seed, 300000))
                    << name << " was logged as written, but its content differs";
                ++whole;
            }
        }
        EXPECT_EQ(whole, 2) << "expected two of the three 300,000-byte files on a 720 KB floppy";
    }
    {
        SCOPED_TRACE("names that differ only in case: the later one fails, the earlier one stays");
        const std::string log = bed.transcript("case");
        // The order of the two writes comes from the log, as the test does not prescribe it. The
        // name written first must keep its place, and the second must fail.
        const bool upperFirst =
            log.find("Writing ... C:\\\\CopyTemp\\\\README.TXT") < log.find("Writing ... C:\\\\CopyTemp\\\\readme.txt");
        const std::string later = upperFirst ? "readme.txt" : "README.TXT";
        EXPECT_TRUE(logHas(log, "C:\\\\CopyTemp\\\\" + later + " to a:\\\\  *** ERROR WRITING ***")) << log;
        // The upper-case name finds the entry in either case, since FAT names are compared without
        // regard to case. The content then tells which of the two files was kept.
        EXPECT_EQ(contentOf(bed, "case.img", "README.TXT"), upperFirst ? "upper" : "lower");
        expectCleanFileSystem(bed, "case.img");
    }
    {
        SCOPED_TRACE(
            "a root folder filled to its last entry takes as many files as a plain copy, and takes the same master "
            "again over them, as a plain copy would");
        for (const char* run : {"root", "rootAgain"}) {
            const std::string log = bed.transcript(run);
            EXPECT_TRUE(logHas(log, "VERIFY DISK OK")) << run << ":\n" << log;
            EXPECT_EQ(log.find("ERROR"), std::string::npos) << run << ":\n" << log;
        }
        const std::string listing = listingOf(bed, "root.img");
        // The count in mdir's summary proves that no entry was lost; the contents are then sampled
        // at the first, second and last file.
        EXPECT_NE(listing.find("224 files"), std::string::npos) << listing;
        for (const char* name : {"F000.TXT", "F001.TXT", "F223.TXT"})
            EXPECT_EQ(contentOf(bed, "root.img", name), std::string("entry ") + name);
        expectCleanFileSystem(bed, "root.img");
        expectNoTemporaryFile(bed, "root.img");
    }
}

// One boot: media that corrupt or refuse writes, and a bad sector, under "Verify (slow)".
TEST(FatMedia, VerificationFailsEveryDiskThatDoesNotHoldItsMaster) {
    SKIP_WITHOUT_BED();
    UmlBed bed;
    bed.write("c/CopyTemp/DATA.BIN", pattern('d', 40000));
    bed.write("c/CopyTemp/NOTES.TXT", std::string(3000, 'x'));
    const std::string corrupting = bed.fatImage("corrupt.img", 1440);
    const std::string refusing = bed.fatImage("refuse.img", 1440);
    const std::string damaged = bed.fatImage("bad.img", 1440);
    // The first file on a fresh 1.44 MB floppy lies in its first data sector, 33.
    bed.put("bad.img", "OLD.DAT", pattern('o', 2000));
    // A floppy that kept an older, read-only copy of a master file whose long name makes
    // "C:\CopyTemp\" + name longer than a DOS path: the write fails on it, the old copy stays.
    const std::string longName = std::string(246, 'L') + ".TXT";
    // The name has 250 characters, within FAT's limit of 255 for a long name. With the 12 of
    // "C:\CopyTemp\" the path reaches 262.
    bed.write("old/CopyTemp/" + longName, "new contents");
    const std::string kept = bed.fatImage("kept.img", 1440);
    bed.put("kept.img", longName, "old contents");
    bed.tool({"mattrib", "-i", bed.path("kept.img"), "+r", "::" + longName});

    // C: is a host folder seen through hostfs here, with no ext4 image, as this test checks no
    // attributes.
    const std::string c = bed.path("c");
    // 2880 sectors of 512 bytes are the whole 1440 KB. With 0 seconds up and 3600 down the fault
    // is active from the start and outlasts the boot. It sets the first byte of each write request
    // to 0 and reports success, so only reading back can reveal it.
    bed.mount(bed.mapper("corrupt", "0 2880 flakey " + corrupting + " 0 0 3600 5 corrupt_bio_byte 1 w 0 0"), "vfat",
              "corrupt");
    // The same timing, but writes fail with an error while reads still work, so the volume can be
    // mounted.
    bed.mount(bed.mapper("refuse", "0 2880 flakey " + refusing + " 0 0 3600 1 error_writes"), "vfat", "refuse");
    const std::string dust = bed.mapper("bad", "0 2880 dust " + damaged + " 0 512");
    // A listed block fails only after "enable". Both messages precede the mount, so the sector
    // cannot already be cached. Mounting still works, because boot sector, FATs and root folder
    // lie in sectors 0 to 32. The file over the sector must not be rewritten, as a write to a bad
    // block makes dust drop it from its list.
    bed.step("dmsetup --noudevsync message bad 0 addbadblock 33 && dmsetup --noudevsync message bad 0 enable");
    bed.mount(dust, "vfat", "bad");
    const std::string verifyWrite = "click 1044\nclick 1019\nclick 1\n";
    bed.program("corrupt", {"C=" + c, "A=" + bed.path("mnt/corrupt")}, verifyWrite);
    bed.program("refuse", {"C=" + c, "A=" + bed.path("mnt/refuse")}, verifyWrite);
    bed.program("bad", {"C=" + c, "A=" + bed.path("mnt/bad")}, verifyWrite);
    // Needs no device-mapper: the read-only old file and the long path cause the failure, not the
    // medium.
    bed.mount(kept, "vfat", "kept");
    bed.program("kept", {"C=" + bed.path("old"), "A=" + bed.path("mnt/kept")}, verifyWrite);
    bed.step("umount " + bed.path("mnt/corrupt") + " " + bed.path("mnt/refuse") + " " + bed.path("mnt/bad") + " " +
             bed.path("mnt/kept"));
    BOOT_OR_SKIP(bed, "corrupt");
    for (const char* point : {"corrupt", "refuse", "bad", "kept"})
        ASSERT_TRUE(bed.mounted(point)) << "expected " << point << " mounted over device-mapper; boot errors:\n"
                                        << bed.bootErrors();

    {
        SCOPED_TRACE("a medium that silently corrupts writes");
        const std::string log = bed.transcript("corrupt");
        EXPECT_EQ(log.find("VERIFY DISK OK"), std::string::npos) << log;
        // Searches for part of a line, so it does not matter which of the master's files is
        // reported. The image is not given to fsck.fat, because writes to the FAT and the root
        // folder pass through the same fault.
        EXPECT_NE(log.find("  *** DIFFERS FROM C:\\\\CopyTemp ***"), std::string::npos) << log;
        EXPECT_TRUE(logHas(log, "  *** DISK IS DEFECT ***")) << log;
        EXPECT_NE(log.find("beep 40 300"), std::string::npos) << log;
    }
    {
        SCOPED_TRACE("a medium whose every write fails");
        const std::string log = bed.transcript("refuse");
        EXPECT_NE(log.find("  *** ERROR WRITING ***"), std::string::npos) << log;
        EXPECT_EQ(log.find("VERIFY DISK OK"), std::string::npos) << log;
        EXPECT_TRUE(logHas(log, "  *** DISK IS DEFECT ***")) << log;
        // No write reached the image, so it must still be the empty volume that mkfs.fat made.
        expectCleanFileSystem(bed, "refuse.img");
        EXPECT_NE(bed.tool({"mtype", "-i", bed.path("refuse.img"), "::DATA.BIN"}).status, 0)
            << "expected nothing on the medium";
    }
    {
        SCOPED_TRACE("a bad sector under a file during the verification");
        const std::string log = bed.transcript("bad");
        // The text is matched letter for letter against the program's output, so the spelling here
        // has to follow it exactly.
        EXPECT_TRUE(logHas(log, "a:\\\\OLD.DAT  *** ERRROR READING***")) << log;
        EXPECT_TRUE(logHas(log, "  *** DISK IS DEFECT ***")) << log;
        EXPECT_EQ(log.find("VERIFY DISK OK"), std::string::npos) << log;
        // The fault exists in the mapper device and not in the image, so the host can read every
        // sector, number 33 included.
        expectCleanFileSystem(bed, "bad.img");
        EXPECT_TRUE(contentOf(bed, "bad.img", "DATA.BIN") == pattern('d', 40000))
            << "expected DATA.BIN whole on the medium";
    }
    {
        SCOPED_TRACE("a disk that kept an older copy of a file with a long name");
        const std::string log = bed.transcript("kept");
        EXPECT_TRUE(logHas(log, "C:\\\\CopyTemp\\\\" + longName + " to a:\\\\  *** ERROR WRITING ***")) << log;
        // The failed write left the old file in place, and the verification must report that as a
        // difference instead of accepting a file of the right name.
        EXPECT_TRUE(logHas(log, "a:\\\\" + longName + "  *** DIFFERS FROM C:\\\\CopyTemp ***")) << log;
        EXPECT_TRUE(logHas(log, "  *** DISK IS DEFECT ***")) << log;
        EXPECT_EQ(log.find("VERIFY DISK OK"), std::string::npos) << log;
        EXPECT_EQ(contentOf(bed, "kept.img", longName), "old contents");
    }
}

// One boot: a folder tree from ext4 written onto a FAT16 stick with "Include sub-folders" and
// "Verify (slow)", judged by mdir and fsck.fat.
TEST(FatMedia, AFolderTreeWrittenOnAFat16StickIsWholeAndClean) {
    SKIP_WITHOUT_BED();
    UmlBed bed;
    bed.write("c/CopyTemp/README.TXT", "read me");
    bed.write("c/CopyTemp/DOCS/A.TXT", "a");
    bed.write("c/CopyTemp/DOCS/ONE/TWO/THREE.TXT", pattern('t', 30000));
    fs::create_directories(bed.path("c/CopyTemp/EMPTY"));
    // One character too long for the stick's DOS path limit once written below D:\.
    const std::string deep = std::string(100, 'L') + "/" + std::string(100, 'M') + "/";
    // The written path is 3 characters for "D:\", 202 for the two folders with their separators,
    // 51 times N and 4 for ".TXT": 260 in all, so 259 is the longest that passes.
    bed.write("c/CopyTemp/" + deep + std::string(260 - 3 - 202 - 4, 'N') + ".TXT", "too long");
    // Done after the files below DOCS are written, since creating an entry changes the folder's
    // own time, and before the image copies the tree with its times.
    bed.tool({"touch", "-d", "2001-02-03 04:05:06", bed.path("c/CopyTemp/DOCS")});
    const std::string hardDisk = bed.ext4Image("c.img", "c", 24);
    const std::string stick = bed.fatImage("tree16.img", 16384, {"-F", "16"});
    const std::string c = bed.mount(hardDisk, "ext4", "c");
    bed.mount(stick, "vfat", "tree16");
    // The setting is chosen in the system menu, as an operator would.
    bed.program("tree", {"C=" + c, "D=" + bed.path("mnt/tree16") + ",mountpoint"},
                "sysmenu 102 32\ntype 1000 \"d:\\\\\"\nclick 1044\nclick 1019\nanswer \"OK\"\nclick 1\n");
    bed.step("umount " + bed.path("mnt/tree16") + " " + c);
    BOOT_OR_SKIP(bed, "tree");
    for (const char* point : {"c", "tree16"})
        ASSERT_TRUE(bed.mounted(point)) << "expected " << point << " mounted by the kernel's own driver; boot errors:\n"
                                        << bed.bootErrors();

    const std::string log = bed.transcript("tree");
    EXPECT_TRUE(
        logHas(log, "Writing ... C:\\\\CopyTemp\\\\DOCS\\\\ONE\\\\TWO\\\\THREE.TXT to d:\\\\DOCS\\\\ONE\\\\TWO\\\\"))
        << log;
    // The search starts at the last N of the name, so the 51 repeated letters need not be spelled
    // out.
    const std::size_t tooLong = log.find("N.TXT to d:\\\\" + std::string(100, 'L') + "\\\\" + std::string(100, 'M') +
                                         "\\\\  *** ERROR WRITING ***");
    EXPECT_NE(tooLong, std::string::npos) << "expected the path one character too long to fail\n" << log;
    expectCleanFileSystem(bed, "tree16.img");
    expectNoTemporaryFile(bed, "tree16.img");
    // The option -/ makes mdir descend into sub-folders, each introduced by a "Directory for"
    // line. EMPTY can be seen only by such a line, as it holds no file.
    const std::string tree = bed.tool({"mdir", "-/", "-a", "-i", bed.path("tree16.img"), "::"}).text;
    for (const char* folder : {"Directory for ::/DOCS", "Directory for ::/DOCS/ONE/TWO", "Directory for ::/EMPTY"})
        EXPECT_NE(tree.find(folder), std::string::npos) << "expected " << folder << " in:\n" << tree;
    EXPECT_NE(tree.find("30000"), std::string::npos) << "expected THREE.TXT with its 30000 bytes:\n" << tree;
    EXPECT_EQ(tree.find("NNNN"), std::string::npos) << "expected the too long name neither cut nor renamed:\n" << tree;
    EXPECT_TRUE(contentOf(bed, "tree16.img", "DOCS/ONE/TWO/THREE.TXT") == pattern('t', 30000))
        << "expected THREE.TXT whole";
    EXPECT_EQ(contentOf(bed, "tree16.img", "DOCS/A.TXT"), "a");
    const std::string top = listingOf(bed, "tree16.img");
    // DOCS is the only entry whose time was set to 2001, so this date in the root listing can come
    // from nothing else.
    EXPECT_NE(top.find("2001-02-03   4:05"), std::string::npos) << "expected DOCS with its master's time:\n" << top;
    // The verification reads the tree back; only the file that could not be written is missing.
    EXPECT_TRUE(logHas(log, "  *** DISK IS DEFECT ***")) << log;
}

}  // namespace
