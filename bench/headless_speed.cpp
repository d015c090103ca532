// How fast the headless runner plays the real game: the whole day (host/scripts/day.txt, every
// scene and its shots) played by the built `meadowtale` program as a whole process, start-up and
// shut-down included, in game seconds per wall-clock second. Several samples with the writable
// folder on a disk (where the settings store's fsyncs cost what they cost) and several with it in
// memory; the figures are the medians, with the peak memory of the runs. A third figure plays the
// same day without its "shot" lines (on the disk), to show what the shots' PNG files cost.
//   build-release/bench/bench_headless_speed [samples] [folder on disk]
// The folder on disk defaults to /var/tmp. Output: a readable table, then one
// "figure<TAB>value" line per figure after "--".
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Sample {
    bool ok = false;
    double wall = 0, game = 0, peakMiB = 0;
};

// One run of the day with the writable folder (and the shots) inside `parent`.
Sample playDay(const std::string& parent, const std::string& scriptPath) {
    Sample s;
    std::string pattern = parent + "/mt-bench-day-XXXXXX";
    if (!mkdtemp(pattern.data())) return s;
    const std::string dir = pattern, out = dir + "/out", writable = dir + "/writable",
                      log = dir + "/summary.txt";
    std::vector<std::string> args = {MT_HOST_BINARY, "--headless", "--banner", "0", "--promo",    "off",
                                     "--script",     scriptPath,   "--out",    out, "--writable", writable};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int status = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        s.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        s.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
        // "meadowtale: N frames, G s of game time, ..."
        if (std::FILE* f = std::fopen(log.c_str(), "r")) {
            unsigned long frames = 0;
            s.ok = std::fscanf(f, "meadowtale: %lu frames, %lf s of game time", &frames, &s.game) == 2 &&
                   WIFEXITED(status) && WEXITSTATUS(status) == 0;
            std::fclose(f);
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return s;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    const int samples = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string disk = argc > 2 ? argv[2] : "/var/tmp";
    // The day without its shots.
    const std::string noShots = disk + "/mt-bench-day-" + std::to_string(getpid()) + ".txt";
    {
        std::FILE* in = std::fopen(MT_DAY_SCRIPT, "r");
        std::FILE* out = std::fopen(noShots.c_str(), "w");
        if (!in || !out) {
            std::fprintf(stderr, "cannot make %s\n", noShots.c_str());
            return 1;
        }
        char line[4096];
        while (std::fgets(line, sizeof line, in))
            if (std::strncmp(line, "shot ", 5) != 0) std::fputs(line, out);
        std::fclose(in);
        std::fclose(out);
    }
    struct Place {
        const char* name;
        std::string parent, script;
        std::vector<double> speed, wall, peak;
        double game = 0;
    };
    Place places[] = {{"disk", disk, MT_DAY_SCRIPT, {}, {}, {}},
                      {"memory", "/dev/shm", MT_DAY_SCRIPT, {}, {}, {}},
                      {"disk_no_shots", disk, noShots, {}, {}, {}}};
    // The places take turns, so that a slow moment of the machine hits them all alike.
    for (int i = 0; i < samples; ++i)
        for (Place& p : places) {
            Sample s = playDay(p.parent, p.script);
            if (!s.ok) {
                std::fprintf(stderr, "the day did not play to its end with the writable folder in %s\n",
                             p.parent.c_str());
                return 1;
            }
            p.speed.push_back(s.game / s.wall);
            p.wall.push_back(s.wall);
            p.peak.push_back(s.peakMiB);
            p.game = s.game;
        }
    std::remove(noShots.c_str());
    std::printf("the whole day, whole process, %d samples each, medians\n", samples);
    std::printf("%-14s %-12s %10s %10s %16s %10s\n", "folder", "in", "game s", "wall s", "game s / wall s",
                "peak MiB");
    for (Place& p : places)
        std::printf("%-14s %-12s %10.1f %10.3f %16.0f %10.1f\n", p.name, p.parent.c_str(), p.game,
                    median(p.wall), median(p.speed), median(p.peak));
    std::printf("--\n");
    for (Place& p : places) {
        std::printf("day_%s_game_s_per_wall_s\t%.0f\n", p.name, median(p.speed));
        std::printf("day_%s_wall_s\t%.3f\n", p.name, median(p.wall));
        std::printf("day_%s_peak_rss_MiB\t%.1f\n", p.name, median(p.peak));
    }
    return 0;
}
