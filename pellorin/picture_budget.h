#pragma once
// PictureBudget: the memory that the players of one process may hold in
// pictures, all together. A page may host many players, and a recording
// names the size of its pictures itself; without one bound for all of them,
// 32 players of crafted recordings could take many gigabytes.
//
// What the players count against the budget (PictureBudget::Players()):
//   - an open recording: the canvas's two pictures (scratch and full frame)
//     for the area of its first frame, from the Open that takes them to the
//     next Open or the end of the engine; a recording whose pictures do not
//     fit fails its Open;
//   - full screen: the screen-sized picture of the full-screen window and
//     the one composed for it, while the window is shown; an entry that does
//     not fit is refused.
//
// Each holder keeps a Share, which it grows before it makes pictures and
// shrinks when they go. Threads: any; the budget is one atomic count.

#include <atomic>
#include <cstddef>
#include <string>

namespace pellorin {

class PictureBudget {
public:
    // The budget of all players of a process: room for a lesson of several
    // players of 4K recordings (two pictures of 23.7 MiB each) with their
    // full-screen pictures, or two 8K players.
    static constexpr size_t kPlayersBytes = size_t{512} << 20;

    // The one budget of the players of this process.
    static PictureBudget& Players();

    explicit constexpr PictureBudget(size_t limit) : limit_(limit) {}
    PictureBudget(const PictureBudget&) = delete;
    PictureBudget& operator=(const PictureBudget&) = delete;

    size_t limit() const { return limit_; }
    // The bytes the shares hold now.
    size_t taken() const { return taken_.load(); }
    // For a debug line: "<bytes> MiB do not fit the players' budget:
    // <taken> of <limit> MiB taken".
    std::string Refusal(size_t bytes) const;

    // Part of a budget held by one holder; it starts empty and gives back
    // what it holds when it goes. One thread at a time per share.
    class Share {
    public:
        explicit Share(PictureBudget& budget) : budget_(budget) {}
        ~Share() { Resize(0); }
        Share(const Share&) = delete;
        Share& operator=(const Share&) = delete;

        // Makes the share hold `bytes`: false, holding what it held, when
        // the growth does not fit beside what the budget's shares hold.
        bool Resize(size_t bytes);
        size_t bytes() const { return bytes_; }

    private:
        PictureBudget& budget_;
        size_t bytes_ = 0;
    };

private:
    // Takes `bytes` when they fit; false otherwise.
    bool Take(size_t bytes);
    void Give(size_t bytes);

    const size_t limit_;
    std::atomic<size_t> taken_{0};
};

}  // namespace pellorin
