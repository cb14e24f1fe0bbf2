/*
 * Implements reference-counted handles for scopes (frame_t) and the symbols declared in them
 * (symbol_t). Each handle points to a heap record with a count: copying raises the count,
 * destruction lowers it, and the last handle deletes the record. A frame keeps its symbols in the
 * order they were added, an index from name to position, and an uncounted parent pointer that
 * resolve walks. Symbols point back to their owner frame without a count, so the lifetime rules in
 * the header must hold.
 */
#include "lang/core/symbols.h"

#include <functional>
#include <map>
#include <stdexcept>
#include <vector>

namespace VELK {
struct frame_t::frame_data
{
    int32_t count;
    frame_data* parent;  // null for a root; not counted: a parent outlives its children
    std::vector<symbol_t> symbols;
    // Maps a name to its position in symbols. A later symbol of the same name overwrites the
    // entry, so the earlier symbol stays in symbols but can no longer be reached by name.
    std::map<std::string, int32_t> index;
};

struct symbol_t::symbol_data
{
    int32_t count;
    // Set only by addSymbol and moveTo; add leaves it as it was.
    frame_t::frame_data* owner;  // not counted
    type_t type;
    void* data;  // not owned
    std::string name;
};

// symbol_t

symbol_t::symbol_t() : data(nullptr) {}

// Records are created with a count of 0 (see addSymbol and createFrame), so the first handle built
// here brings the count to 1.
symbol_t::symbol_t(symbol_data* record) : data(record)
{
    if (data) {
        ++data->count;
    }
}

symbol_t::symbol_t(const symbol_t& other) : data(other.data)
{
    if (data) {
        ++data->count;
    }
}

symbol_t::~symbol_t()
{
    if (data && --data->count == 0) {
        delete data;
    }
}

symbol_t& symbol_t::operator=(const symbol_t& other)
{
    // The copy takes its share before the swap, so assigning a handle to itself never frees the
    // record. The old record is released when share goes out of scope.
    symbol_t share(other);
    std::swap(data, share.data);
    return *this;
}

bool symbol_t::operator==(const symbol_t& other) const { return data == other.data; }

bool symbol_t::operator!=(const symbol_t& other) const { return data != other.data; }

bool symbol_t::operator<(const symbol_t& other) const
{
    // std::less gives a total order even for unrelated pointers, which the built-in < on pointers
    // does not guarantee.
    return std::less<const symbol_data*>()(data, other.data);
}

bool symbol_t::empty() const { return data == nullptr; }

// These accessors dereference data without a check, so they must not be called on the null handle.
std::string symbol_t::getName() const { return data->name; }

type_t symbol_t::getType() const { return data->type; }

void symbol_t::setType(const type_t& type) { data->type = type; }

void* symbol_t::getData() { return data->data; }

const void* symbol_t::getData() const { return data->data; }

void symbol_t::setData(void* value) { data->data = value; }

frame_t symbol_t::getFrame() const { return frame_t(data->owner); }

// frame_t

frame_t::frame_t() : data(nullptr) {}

frame_t::frame_t(frame_data* record) : data(record)
{
    if (data) {
        ++data->count;
    }
}

frame_t::frame_t(const frame_t& other) : data(other.data)
{
    if (data) {
        ++data->count;
    }
}

frame_t::~frame_t()
{
    if (data && --data->count == 0) {
        delete data;
    }
}

frame_t& frame_t::operator=(const frame_t& other)
{
    frame_t share(other);
    std::swap(data, share.data);
    return *this;
}

bool frame_t::operator==(const frame_t& other) const { return data == other.data; }

bool frame_t::operator!=(const frame_t& other) const { return data != other.data; }

bool frame_t::empty() const { return data == nullptr; }

uint32_t frame_t::getSize() const { return static_cast<uint32_t>(data->symbols.size()); }

symbol_t frame_t::operator[](uint32_t i) const { return data->symbols.at(i); }

int32_t frame_t::getIndexOf(const std::string& name) const
{
    auto found = data->index.find(name);
    // Looks only at this frame; resolve is the lookup that falls back to the parents.
    return found == data->index.end() ? -1 : found->second;
}

bool frame_t::hasParent() const { return data->parent != nullptr; }

frame_t frame_t::getParent() const
{
    if (data->parent == nullptr) {
        throw NoParentException();
    }
    return frame_t(data->parent);
}

symbol_t frame_t::addSymbol(const std::string& name, const type_t& type, void* userData)
{
    // The new record starts at count 0. The local handle raises it to 1, the copy stored in
    // symbols raises it to 2, and the returned copy keeps one share for the caller.
    symbol_t symbol(new symbol_t::symbol_data{0, data, type, userData, name});
    add(symbol);
    return symbol;
}

void frame_t::add(const symbol_t& symbol)
{
    const std::string& name = symbol.data->name;
    data->symbols.push_back(symbol);
    if (!name.empty()) {
        // Example: adding "x" and then "x" again leaves both at positions 0 and 1, with index x→1.
        // Empty names are stored but never indexed.
        data->index[name] = static_cast<int32_t>(data->symbols.size() - 1);
    }
}

void frame_t::add(const frame_t& frame)
{
    // The count is taken first so that adding a frame to itself terminates.
    const size_t count = frame.data->symbols.size();
    for (size_t i = 0; i < count; ++i) {
        // Taken as a local copy rather than a reference into the vector, because add may
        // reallocate that vector when frame is this frame.
        symbol_t symbol = frame.data->symbols[i];
        add(symbol);
    }
}

void frame_t::moveTo(const frame_t& target)
{
    if (target.data == data) {
        return;  // emptying the source would lose the symbols
    }
    frame_t to(target);
    for (symbol_t& symbol : data->symbols) {
        to.add(symbol);
        // The owner is switched to target while target now holds a share of the symbol, so the
        // clear below does not delete it.
        symbol.data->owner = target.data;
    }
    data->symbols.clear();
    data->index.clear();
}

bool frame_t::resolve(const std::string& name, symbol_t& result) const
{
    // The first match wins, so a name in an inner frame hides the same name in its ancestors.
    for (const frame_data* frame = data; frame != nullptr; frame = frame->parent) {
        auto found = frame->index.find(name);
        if (found != frame->index.end()) {
            result = frame->symbols[found->second];
            return true;
        }
    }
    return false;
}

frame_t frame_t::createFrame() { return frame_t(new frame_data{0, nullptr, {}, {}}); }

frame_t frame_t::createFrame(const frame_t& parent)
{
    // The parent's count is not raised, so the caller's parent frame must outlive the child.
    return frame_t(new frame_data{0, parent.data, {}, {}});
}
}
