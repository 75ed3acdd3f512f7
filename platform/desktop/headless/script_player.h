// The one reader of scripts: reads a script file (or standard input) whole and plays it for
// whichever desktop asks, through the boundary's Script interface.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/desktop.h"
#include "platform/desktop/headless/runner.h"
#include "platform/desktop/headless/script.h"

namespace desktop::headless {

class ScriptPlayer final : public Script {
public:
    explicit ScriptPlayer(std::vector<Command> commands) : commands_(std::move(commands)) {}

    void attach(Screen& screen, Input& input, Media& media, Print print) override;
    Line next() override;
    bool runPumped(std::size_t pumped) override;
    void dump() override;

private:
    std::vector<Command> commands_;
    std::size_t next_ = 0;
    std::unique_ptr<ScriptRunner> runner_;
};

// Reads the script at path, "-" being standard input; null with a one-line reason when it
// cannot be read or a line is wrong.
std::unique_ptr<Script> readScript(const std::string& path, std::string& error);

}  // namespace desktop::headless
