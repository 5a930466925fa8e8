/*
 * Keeps the in-memory screen in one mutex-guarded State, shared by the screen object and by every
 * driver and capture library made from it, so any of them can outlive the screen object. Each
 * driver or library registers an id that starts with an empty changed box. Fill, Paint,
 * MarkChanged and Resize widen the box of every registered id. Before reading anything, a grab
 * looks for a queued result that matches its kind; failing that, it takes its own box, clears it
 * and copies the pixels out packed. Counters of opens, closes and grabs let tests check what
 * happened.
 */
#include "platform/screen/synthetic_screen.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace platform {

struct SyntheticScreen::State {
    mutable std::mutex mutex;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;           // width * height * 3, rows top first
    std::map<int, ScreenRect> changed;     // open driver -> bounding box of its change
    int nextId = 1;
    // The number of coming opens still to refuse; each refused open lowers it by one.
    int failOpens = 0;
    std::deque<std::pair<int32_t, SyntheticScreen::GrabKind>> queuedResults;
    int opens = 0;
    int closes = 0;
    int fullGrabs = 0;
    int changedGrabs = 0;

    ScreenRect Bounds() const { return {0, 0, width, height}; }

    // Clips to the present screen, then grows each registered box to the union. For example, box
    // (0, 0, 10, 10) and a mark of (20, 5, 30, 15) give (0, 0, 30, 15). An empty box is replaced
    // rather than merged, because its zero corners would otherwise pull the union to the origin.
    // The caller must hold the mutex.
    void MarkLocked(const ScreenRect& rect) {
        const ScreenRect clipped = IntersectScreenRects(rect, Bounds());
        if (clipped.IsEmpty()) return;
        for (auto& [id, box] : changed) {
            box = box.IsEmpty() ? clipped
                                : ScreenRect{std::min(box.left, clipped.left), std::min(box.top, clipped.top),
                                             std::max(box.right, clipped.right), std::max(box.bottom, clipped.bottom)};
        }
    }

    // Copies `box` (on the screen) into `out`, packed as a grab delivers it.
    void CopyOutLocked(const ScreenRect& box, uint8_t* out) const {
        // The box must lie inside the present screen. Screen row y starts at byte (y * width +
        // left) * 3: with width 1024, left 10 and y 2, that is 6174. Its row in out starts at (y -
        // top) * rowBytes.
        const size_t rowBytes = static_cast<size_t>(box.Width()) * 3;
        for (int32_t y = box.top; y < box.bottom; ++y) {
            const size_t from = (static_cast<size_t>(y) * width + box.left) * 3;
            std::memcpy(out + static_cast<size_t>(y - box.top) * rowBytes, pixels.data() + from, rowBytes);
        }
    }

    // One grab for the driver `id` whose size was fixed at (fixedWidth,
    // fixedHeight). Returns the driver's result.
    int32_t Grab(int id, bool full, int32_t fixedWidth, int32_t fixedHeight, ScreenRect* rect, uint8_t* out) {
        std::lock_guard lock(mutex);
        // The count includes grabs that a queued result answers.
        ++(full ? fullGrabs : changedGrabs);
        const auto kind = full ? SyntheticScreen::GrabKind::Full : SyntheticScreen::GrabKind::Changed;
        // Takes the first entry whose kind matches or is Any; entries of the other kind that come
        // before it stay queued. A queued answer leaves the driver's box untouched, so its change
        // is still there for the next grab.
        for (auto queued = queuedResults.begin(); queued != queuedResults.end(); ++queued) {
            if (queued->second == kind || queued->second == SyntheticScreen::GrabKind::Any) {
                const int32_t result = queued->first;
                queuedResults.erase(queued);
                return result;
            }
        }
        auto entry = changed.find(id);
        // A closed driver has id 0, which is never registered because ids start at 1, so it gets
        // an error here.
        if (entry == changed.end()) return kScreenGrabError;
        // Both the size fixed at open and the present size bound what can be
        // read: the first keeps the caller's buffer safe, the second the
        // screen's own pixels.
        const ScreenRect limit = IntersectScreenRects({0, 0, fixedWidth, fixedHeight}, Bounds());
        // If a driver was opened at 1024 x 768 and the screen was later resized to 800 x 600, the
        // limit is (0, 0, 800, 600). A full grab ignores the box but still clears it below.
        const ScreenRect box = full ? limit : IntersectScreenRects(entry->second, limit);
        // The box is cleared even when nothing is read, so a change outside the limit is dropped
        // and not reported again.
        entry->second = {};
        if (box.IsEmpty()) return kScreenGrabUnchanged;
        CopyOutLocked(box, out);
        *rect = box;
        return kScreenGrabChanged;
    }

    // Ids only grow, so a reopened driver never inherits another driver's box.
    int RegisterLocked() {
        const int id = nextId++;
        changed.emplace(id, ScreenRect{});
        return id;
    }

    void Unregister(int id) {
        std::lock_guard lock(mutex);
        changed.erase(id);
    }
};

namespace {

class SyntheticDriver : public ScreenDriver {
public:
    explicit SyntheticDriver(std::shared_ptr<SyntheticScreen::State> state) : state_(std::move(state)) {}
    ~SyntheticDriver() override { Release(); }

    bool Open(int32_t* width, int32_t* height) override {
        // Drops the previous registration first, so a reopened driver starts with nothing changed,
        // and an open that fails leaves it closed.
        Release();
        {
            std::lock_guard lock(state_->mutex);
            ++state_->opens;
            // A refused open is still counted in opens.
            if (state_->failOpens > 0) {
                --state_->failOpens;
                return false;
            }
            // The size at this moment stays the bound of every grab until the driver is closed or
            // opened again.
            width_ = state_->width;
            height_ = state_->height;
            id_ = state_->RegisterLocked();
        }
        *width = width_;
        *height = height_;
        return true;
    }

    // Counts the call even when the driver is not open.
    void Close() override {
        {
            std::lock_guard lock(state_->mutex);
            ++state_->closes;
        }
        Release();
    }

    int32_t GrabChanged(ScreenRect* rect, uint8_t* out) override {
        return state_->Grab(id_, false, width_, height_, rect, out);
    }
    int32_t GrabFull(ScreenRect* rect, uint8_t* out) override {
        return state_->Grab(id_, true, width_, height_, rect, out);
    }

private:
    void Release() {
        if (id_ != 0) state_->Unregister(id_);
        id_ = 0;
    }

    std::shared_ptr<SyntheticScreen::State> state_;
    int id_ = 0;  // 0 while closed: grabs then find no entry and fail
    int32_t width_ = 0;
    int32_t height_ = 0;
};

// The second capture library keeps the driver's rules but speaks its own
// results: 0 for a change, anything else for nothing, never an error.
class SyntheticCaptureLibrary : public ScreenCaptureLibrary {
public:
    // Registers at construction, so its size and changed box start here and last until
    // destruction.
    explicit SyntheticCaptureLibrary(std::shared_ptr<SyntheticScreen::State> state) : state_(std::move(state)) {
        std::lock_guard lock(state_->mutex);
        width_ = state_->width;
        height_ = state_->height;
        id_ = state_->RegisterLocked();
    }
    ~SyntheticCaptureLibrary() override { state_->Unregister(id_); }

    int32_t Width() const override { return width_; }
    int32_t Height() const override { return height_; }
    int32_t GrabFull(ScreenRect* rect, uint8_t* out) override {
        return Translate(state_->Grab(id_, true, width_, height_, rect, out));
    }
    int32_t GrabChanged(ScreenRect* rect, uint8_t* out) override {
        return Translate(state_->Grab(id_, false, width_, height_, rect, out));
    }

private:
    // An error becomes -1 and unchanged becomes 1, so both mean nothing to deliver.
    static int32_t Translate(int32_t driverResult) {
        if (driverResult == kScreenGrabChanged) return 0;
        return driverResult == kScreenGrabError ? -1 : 1;
    }

    std::shared_ptr<SyntheticScreen::State> state_;
    int id_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

void CheckSize(int32_t width, int32_t height) {
    if (width < 1 || height < 1) throw std::invalid_argument("SyntheticScreen: size must be positive");
}

}  // namespace

// Throws invalid_argument before any pixel buffer is made when either side is below 1.
SyntheticScreen::SyntheticScreen(int32_t width, int32_t height) : state_(std::make_shared<State>()) {
    CheckSize(width, height);
    state_->width = width;
    state_->height = height;
    state_->pixels.assign(static_cast<size_t>(width) * height * 3, 0);
}

SyntheticScreen::~SyntheticScreen() = default;

std::unique_ptr<ScreenDriver> SyntheticScreen::NewDriver() { return std::make_unique<SyntheticDriver>(state_); }

std::unique_ptr<ScreenCaptureLibrary> SyntheticScreen::NewCaptureLibrary() {
    return std::make_unique<SyntheticCaptureLibrary>(state_);
}

bool SyntheticScreen::Size(int32_t* width, int32_t* height) {
    std::lock_guard lock(state_->mutex);
    *width = state_->width;
    *height = state_->height;
    return true;
}

// Writes and marks only the clipped box; a rectangle wholly off the screen changes nothing.
void SyntheticScreen::Fill(const ScreenRect& rect, uint8_t blue, uint8_t green, uint8_t red) {
    std::lock_guard lock(state_->mutex);
    const ScreenRect box = IntersectScreenRects(rect, state_->Bounds());
    for (int32_t y = box.top; y < box.bottom; ++y) {
        uint8_t* p = state_->pixels.data() + (static_cast<size_t>(y) * state_->width + box.left) * 3;
        for (int32_t x = box.left; x < box.right; ++x, p += 3) {
            p[0] = blue;
            p[1] = green;
            p[2] = red;
        }
    }
    state_->MarkLocked(box);
}

void SyntheticScreen::Paint(const ScreenRect& rect, const uint8_t* bgr) {
    std::lock_guard lock(state_->mutex);
    const ScreenRect box = IntersectScreenRects(rect, state_->Bounds());
    // The source rows keep the unclipped width, and each row is entered at the clipped offset. For
    // example, rect (-2, 0, 4, 1) has 18-byte rows, and box column 0 is read from byte (0 - (-2))
    // * 3 = 6.
    const size_t sourceRow = static_cast<size_t>(rect.Width()) * 3;
    for (int32_t y = box.top; y < box.bottom; ++y) {
        const uint8_t* from = bgr + static_cast<size_t>(y - rect.top) * sourceRow +
                              static_cast<size_t>(box.left - rect.left) * 3;
        uint8_t* to = state_->pixels.data() + (static_cast<size_t>(y) * state_->width + box.left) * 3;
        std::memcpy(to, from, static_cast<size_t>(box.Width()) * 3);
    }
    state_->MarkLocked(box);
}

void SyntheticScreen::MarkChanged(const ScreenRect& rect) {
    std::lock_guard lock(state_->mutex);
    state_->MarkLocked(rect);
}

std::array<uint8_t, 3> SyntheticScreen::Pixel(int32_t x, int32_t y) const {
    std::lock_guard lock(state_->mutex);
    if (x < 0 || y < 0 || x >= state_->width || y >= state_->height) {
        throw std::out_of_range("SyntheticScreen::Pixel outside the screen");
    }
    const uint8_t* p = state_->pixels.data() + (static_cast<size_t>(y) * state_->width + x) * 3;
    return {p[0], p[1], p[2]};
}

std::vector<uint8_t> SyntheticScreen::Pixels(const ScreenRect& rect) const {
    std::lock_guard lock(state_->mutex);
    // The rectangle must equal its own clip to the screen, so any part outside throws
    // out_of_range.
    if (IntersectScreenRects(rect, state_->Bounds()) != rect) {
        throw std::out_of_range("SyntheticScreen::Pixels outside the screen");
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(rect.Width()) * rect.Height() * 3);
    state_->CopyOutLocked(rect, bytes.data());
    return bytes;
}

// Checks the size before locking. Every registered box becomes the whole new screen; the limit in
// Grab keeps drivers opened at a larger size inside the new pixels.
void SyntheticScreen::Resize(int32_t width, int32_t height) {
    CheckSize(width, height);
    std::lock_guard lock(state_->mutex);
    state_->width = width;
    state_->height = height;
    state_->pixels.assign(static_cast<size_t>(width) * height * 3, 0);
    state_->MarkLocked(state_->Bounds());
}

// Replaces any count that is left over rather than adding to it.
void SyntheticScreen::FailOpens(int count) {
    std::lock_guard lock(state_->mutex);
    state_->failOpens = count;
}

// A queued result returns without filling rect or out, so only the two results that deliver
// nothing are accepted.
void SyntheticScreen::QueueGrabResult(int32_t result, GrabKind kind) {
    if (result != kScreenGrabError && result != kScreenGrabUnchanged) {
        throw std::invalid_argument("SyntheticScreen: only error and unchanged results can be queued");
    }
    std::lock_guard lock(state_->mutex);
    state_->queuedResults.emplace_back(result, kind);
}

// Each counter is read under the mutex, because drivers on other threads update it.
int SyntheticScreen::Opens() const {
    std::lock_guard lock(state_->mutex);
    return state_->opens;
}

int SyntheticScreen::Closes() const {
    std::lock_guard lock(state_->mutex);
    return state_->closes;
}

int SyntheticScreen::FullGrabs() const {
    std::lock_guard lock(state_->mutex);
    return state_->fullGrabs;
}

int SyntheticScreen::ChangedGrabs() const {
    std::lock_guard lock(state_->mutex);
    return state_->changedGrabs;
}

}  // namespace platform
