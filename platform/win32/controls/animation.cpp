// The animation control: plays an uncompressed clip from the program's resources on the
// desktop's clock. The frame on show is worked out when asked, so playing makes no messages.
#include <algorithm>
#include <memory>

#include "platform/win32/controls/controls.h"
#include "platform/win32/layer.h"
#include "platform/win32/resources/images.h"
#include "platform/win32/windowing/window_object.h"
#include "platform/win32/windows.h"

namespace win32 {
namespace {

// State of one animation window. While playing is false the picture is stillFrame; while it is
// true the picture follows from the time since started, and stillFrame is not used.
struct AnimationData : ControlData {
    std::shared_ptr<const Clip> clip;
    bool playing = false;
    int from = 0, to = 0;
    UINT repeat = 0;
    std::uint64_t started = 0;
    int stillFrame = 0;

    int lastFrame() const { return clip ? clip->frameCount - 1 : 0; }

    // No timer advances the frame, so each call may give another answer. Nothing clears playing
    // when the repeats run out; the result simply stays at the last frame of the range.
    int frameNow() const {
        if (!clip || !playing) return stillFrame;
        const int span = to - from + 1;
        const std::uint64_t step = clip->microsecondsPerFrame > 0 ? clip->microsecondsPerFrame : 1;
        // The clock difference is scaled by 1000 to match microseconds per frame. With 100000 per
        // frame and a difference of 250, two steps have passed; in the range 3 to 5 that is frame
        // 5. With repeat 2 the range ends after 3 * 2 = 6 steps.
        const std::uint64_t elapsed = (now() - started) * 1000 / step;
        // A repeat of -1 loops without end, so it must be tested before it is used as a count.
        if (repeat != static_cast<UINT>(-1) && elapsed >= static_cast<std::uint64_t>(span) * repeat) return to;
        return from + static_cast<int>(elapsed % static_cast<std::uint64_t>(span));
    }

    void describe(desktop::ControlState& state) const override {
        state.playing = playing;
        state.frame = frameNow();
    }
};

AnimationData& data(HWND window) { return static_cast<AnimationData&>(*window->control); }

// Takes integer resource ids only; a pointer to a name gives null. An entry that cannot be read as
// a clip is passed over, and the search goes on for another with the same id.
std::shared_ptr<const Clip> loadClip(LPARAM resource) {
    if (!IS_INTRESOURCE(reinterpret_cast<LPCSTR>(resource))) return nullptr;
    const int id = static_cast<int>(resource);
    for (const auto& [clipId, bytes] : programResources().clips) {
        if (clipId != id) continue;
        auto clip = readAviClip(bytes.data(), bytes.size());
        if (clip) return std::make_shared<const Clip>(std::move(*clip));
    }
    return nullptr;
}

}  // namespace

// Without a clip or frames the result is empty and width and height are left as they were, so
// callers must test the result first.
std::vector<std::uint8_t> animationPicture(HWND window, int& width, int& height) {
    const AnimationData& animation = data(window);
    if (!animation.clip || animation.clip->frames.empty()) return {};
    width = animation.clip->width;
    height = animation.clip->height;
    const int frame = std::clamp(animation.frameNow(), 0, animation.lastFrame());
    return animation.clip->frames[static_cast<std::size_t>(frame)];
}

LRESULT animationProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: window->control = std::make_unique<AnimationData>(); return 0;
    case ACM_OPENA: {
        AnimationData& animation = data(window);
        // A failed open also drops the clip that was loaded before.
        animation.clip = loadClip(lParam);
        animation.playing = false;
        animation.stillFrame = 0;
        return animation.clip ? TRUE : FALSE;
    }
    case ACM_PLAY: {
        AnimationData& animation = data(window);
        if (!animation.clip) return FALSE;
        const int last = animation.lastFrame();
        const int from = std::min<int>(LOWORD(lParam), last);
        // The end 0xFFFF means the last frame, and larger numbers are cut to it: for a clip of 10
        // frames, a start of 4 with end 0xFFFF plays 4 to 9.
        const int to = HIWORD(lParam) == 0xFFFF ? last : std::min<int>(HIWORD(lParam), last);
        if (from > to) return FALSE;
        const auto repeat = static_cast<UINT>(wParam);
        if (repeat == 0) {
            // Playing no times shows the first frame of the range and stands still.
            animation.playing = false;
            const bool changed = animation.stillFrame != from;
            animation.stillFrame = from;
            if (changed) report(desktop::Event::What::Icon, window);
            return TRUE;
        }
        animation.from = from;
        animation.to = to;
        animation.repeat = repeat;
        animation.started = now();
        animation.playing = true;
        report(desktop::Event::What::AnimPlay, window);
        return TRUE;
    }
    case ACM_STOP: {
        AnimationData& animation = data(window);
        // The frame must be read before playing is cleared, because frameNow returns the old
        // stillFrame once playing is false.
        animation.stillFrame = animation.frameNow();
        animation.playing = false;
        report(desktop::Event::What::AnimStop, window);
        return TRUE;
    }
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace win32
