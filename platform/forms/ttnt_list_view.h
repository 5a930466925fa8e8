#pragma once
// TTntListView: a list with columns, each with a caption (a wide text) and
// a width in pixels, shown in report style (a header of the columns). The
// columns are made by the program (Columns().Add()); a caption or width
// changed shows at once. Holds no items. Publishes what TWinControl does;
// the translator reaches the column captions through the class itself.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/twin_control.h"

namespace platform::forms {

class TTntListColumns;
class TTntListView;

class TTntListColumn {
public:
    explicit TTntListColumn(TTntListColumns& columns) : columns_(columns) {}
    TTntListColumn(const TTntListColumn&) = delete;
    TTntListColumn& operator=(const TTntListColumn&) = delete;

    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string caption);
    int32_t Width() const { return width_; }
    // At least 0.
    void SetWidth(int32_t width);

private:
    TTntListColumns& columns_;
    std::string caption_;
    int32_t width_ = 50;
};

class TTntListColumns {
public:
    explicit TTntListColumns(TTntListView& listView) : listView_(listView) {}
    TTntListColumns(const TTntListColumns&) = delete;
    TTntListColumns& operator=(const TTntListColumns&) = delete;

    // A new last column, captioned "".
    TTntListColumn& Add();
    int32_t Count() const { return static_cast<int32_t>(columns_.size()); }
    // 0 <= index < Count().
    TTntListColumn& Items(int32_t index) const { return *columns_.at(static_cast<size_t>(index)); }

private:
    friend class TTntListColumn;
    void Changed();

    TTntListView& listView_;
    std::vector<std::unique_ptr<TTntListColumn>> columns_;
};

class TTntListView : public TWinControl {
public:
    explicit TTntListView(TComponent* owner) : TWinControl(owner) {}

    static const ClassInfo& StaticClassInfo();
    const ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }

    TTntListColumns& Columns() { return columns_; }
    const TTntListColumns& Columns() const { return columns_; }

protected:
    PeerKind Kind() const override { return PeerKind::ListView; }
    void FillPeerState(PeerState& state) const override;

private:
    friend class TTntListColumns;

    TTntListColumns columns_{*this};
};

}  // namespace platform::forms
