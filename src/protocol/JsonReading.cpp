#include "protocol/JsonReading.h"

#include "protocol/BoundedExcerpt.h"

#include <QByteArray>
#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace JsonReading {

namespace {

std::string Describe(std::string_view name)
{
    return "'" + std::string(name) + "'";
}

[[noreturn]] void WrongType(std::string_view name, const char* expected, const Json& value)
{
    throw JsonReadError("The JSON value of " + Describe(name) + " could not be converted: expected " +
                        expected + ", found " + value.type_name());
}

} // namespace

namespace {

// Finds the repeated names of a large object once it is complete: an
// open-addressed table of member positions, sized for the object at once (no
// growing), that keeps no copy of the names (they are compared where they
// stand) and makes no allocation per member. The names are hashed a batch
// ahead of their look-up and their slots fetched meanwhile, so that a
// million members do not each wait for memory in turn: a member costs the
// same at a thousand members as at a million.
class RepeatedMemberFinder
{
public:
    explicit RepeatedMemberFinder(std::size_t members)
    {
        std::size_t size = 64;
        while (size < members * 2) {
            size *= 2;
        }
        m_slots.assign(size, Slot{});
    }

    // Calls repeated(first, later) for each member whose name an earlier one
    // has, with the earlier one's position; visits the members in order.
    template <class Repeated> void Visit(const Json::object_t& members, Repeated&& repeated)
    {
        constexpr std::size_t kAhead = 16;
        std::uint32_t hashes[kAhead];
        for (std::size_t base = 0; base < members.size(); base += kAhead) {
            const std::size_t count = std::min(kAhead, members.size() - base);
            for (std::size_t k = 0; k < count; ++k) {
                hashes[k] = Hash(At(members, base + k).first);
                __builtin_prefetch(&m_slots[hashes[k] & Mask()], 1);
            }
            for (std::size_t k = 0; k < count; ++k) {
                const std::size_t position = base + k;
                const std::string& name = At(members, position).first;
                for (std::size_t i = hashes[k] & Mask();; i = (i + 1) & Mask()) {
                    Slot& slot = m_slots[i];
                    if (slot.position == 0) {
                        slot = Slot{hashes[k], static_cast<std::uint32_t>(position + 1)};
                        break;
                    }
                    if (slot.hash == hashes[k] && At(members, slot.position - 1).first == name) {
                        repeated(static_cast<std::size_t>(slot.position - 1), position);
                        break;
                    }
                }
            }
        }
    }

private:
    struct Slot
    {
        std::uint32_t hash = 0;
        std::uint32_t position = 0; // one past the member's position; 0 is an empty slot
    };

    static const Json::object_t::value_type& At(const Json::object_t& members, std::size_t position)
    {
        return *(members.begin() + static_cast<std::ptrdiff_t>(position));
    }
    static std::uint32_t Hash(std::string_view name)
    {
        const std::size_t full = std::hash<std::string_view>{}(name);
        return static_cast<std::uint32_t>(full ^ (full >> 32));
    }
    std::size_t Mask() const { return m_slots.size() - 1; }

    std::vector<Slot> m_slots;
};

// Builds the document from the parser's events in one pass. The library's own
// callback form rescans the parent container whenever an object closes, and an
// ordered object inserts a member by searching all earlier members; both made
// a large array or object cost the square of its size. Here the depth is
// checked as containers open, and a repeated member name is found by a short
// scan for small objects, and for large ones all at once when they close.
class DocumentBuilder
{
public:
    DocumentBuilder(int maxDepth, ParseCounters* counters) : m_maxDepth(maxDepth), m_counters(counters) {}

    Json TakeRoot() { return std::move(m_root); }

    bool null() { return Put(Json(nullptr)); }
    bool boolean(bool value) { return Put(Json(value)); }
    bool number_integer(Json::number_integer_t value) { return Put(Json(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return Put(Json(value)); }
    bool number_float(Json::number_float_t value, const Json::string_t&) { return Put(Json(value)); }
    bool string(Json::string_t& value) { return Put(Json(std::move(value))); }
    bool binary(Json::binary_t& value) { return Put(Json(Json::binary_t(std::move(value)))); }

    bool start_object(std::size_t)
    {
        Open(Json::value_t::object);
        return true;
    }
    bool start_array(std::size_t)
    {
        Open(Json::value_t::array);
        return true;
    }
    bool end_object()
    {
        Frame& frame = m_stack.back();
        if (frame.later) {
            auto& members = frame.container->get_ref<Json::object_t&>();
            members.reserve(members.size() + frame.later->size());
            for (auto& [name, value] : *frame.later) {
                members.emplace_back(std::move(name), std::move(value));
            }
            frame.later.reset();
            MergeRepeatedMembers(members);
        }
        m_stack.pop_back();
        return true;
    }
    bool end_array()
    {
        m_stack.pop_back();
        return true;
    }

    bool key(Json::string_t& name)
    {
        Frame& frame = m_stack.back();
        if (frame.later) {
            frame.later->emplace_back(std::move(name), nullptr);
            m_member = &frame.later->back().second;
            return true;
        }
        auto& members = frame.container->get_ref<Json::object_t&>();
        if (const auto index = FindMember(members, name)) {
            // Last one counts: the later value replaces the earlier one in its place.
            m_member = &(members.begin() + static_cast<std::ptrdiff_t>(*index))->second;
            return true;
        }
        members.emplace_back(std::move(name), nullptr);
        m_member = &members.back().second;
        if (members.size() >= kSearchUpTo) {
            // From here on members wait in blocks that never move (an object
            // kept in one growing array copies all its members each time it
            // grows), and repeated names are found when the object is complete.
            frame.later = std::make_unique<std::deque<std::pair<std::string, Json>>>();
        }
        return true;
    }

    template <class Exception> bool parse_error(std::size_t, const std::string&, const Exception& error)
    {
        throw JsonReadError(BoundedExcerptUtf8(error.what()));
    }

private:
    // Objects up to this many members are searched directly as each name
    // comes; larger ones once they are complete (RepeatedMemberFinder).
    static constexpr std::size_t kSearchUpTo = 16;

    struct Frame
    {
        Json* container;
        // The members of a large object after its first kSearchUpTo.
        std::unique_ptr<std::deque<std::pair<std::string, Json>>> later;
    };

    std::optional<std::size_t> FindMember(const Json::object_t& members, const std::string& name)
    {
        for (std::size_t i = 0; i < members.size(); ++i) {
            Count(1);
            if ((members.begin() + static_cast<std::ptrdiff_t>(i))->first == name) {
                return i;
            }
        }
        return std::nullopt;
    }

    // Last one counts: a repeated member's value goes to the first member of
    // its name, and the repeated member leaves the object.
    void MergeRepeatedMembers(Json::object_t& members)
    {
        Count(members.size());
        std::vector<bool> gone;
        RepeatedMemberFinder(members.size()).Visit(members, [&](std::size_t first, std::size_t later) {
            if (gone.empty()) {
                gone.assign(members.size(), false);
            }
            (members.begin() + static_cast<std::ptrdiff_t>(first))->second =
                std::move((members.begin() + static_cast<std::ptrdiff_t>(later))->second);
            gone[later] = true;
        });
        if (gone.empty()) {
            return;
        }
        Json::object_t kept;
        kept.reserve(members.size());
        for (std::size_t i = 0; i < members.size(); ++i) {
            if (!gone[i]) {
                auto& member = *(members.begin() + static_cast<std::ptrdiff_t>(i));
                kept.emplace_back(member.first, std::move(member.second));
            }
        }
        members.swap(kept);
    }

    void Count(std::size_t steps)
    {
        if (m_counters) {
            m_counters->memberLookups += steps;
        }
    }

    Json* Place(Json&& value)
    {
        if (m_stack.empty()) {
            m_root = std::move(value);
            return &m_root;
        }
        Json* parent = m_stack.back().container;
        if (parent->is_array()) {
            auto& elements = parent->get_ref<Json::array_t&>();
            elements.push_back(std::move(value));
            return &elements.back();
        }
        *m_member = std::move(value);
        return m_member;
    }

    bool Put(Json&& value)
    {
        Place(std::move(value));
        return true;
    }

    void Open(Json::value_t kind)
    {
        if (static_cast<int>(m_stack.size()) >= m_maxDepth) {
            throw JsonReadError("The maximum configured depth of " + std::to_string(m_maxDepth) +
                                " has been exceeded");
        }
        Json* container = Place(Json(kind));
        m_stack.push_back(Frame{container, nullptr});
    }

    int m_maxDepth;
    ParseCounters* m_counters;
    Json m_root;
    std::vector<Frame> m_stack;
    Json* m_member = nullptr;
};

} // namespace

Json Parse(std::string_view utf8, int maxDepth, ParseCounters* counters)
{
    // The library's reader takes a NUL byte for the end of the input, so
    // "{}\0 junk" would pass as "{}". A raw NUL is never valid JSON, inside a
    // string or outside one.
    if (const void* nul = std::memchr(utf8.data(), 0, utf8.size())) {
        const auto offset = static_cast<const char*>(nul) - utf8.data();
        throw JsonReadError("Invalid NUL byte at offset " + std::to_string(offset) +
                            ": nothing may follow the JSON value");
    }
    DocumentBuilder builder(maxDepth, counters);
    try {
        Json::sax_parse(utf8.begin(), utf8.end(), &builder, nlohmann::detail::input_format_t::json,
                        /*strict=*/true, /*ignore_comments=*/false);
    } catch (const Json::exception& e) {
        // The library quotes the last token read, which may be the whole input.
        throw JsonReadError(BoundedExcerptUtf8(e.what()));
    }
    return builder.TakeRoot();
}

Json Parse(const QByteArray& utf8, int maxDepth, ParseCounters* counters)
{
    return Parse(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())), maxDepth, counters);
}

QString ToQString(const std::string& utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

const Json* Find(const Json& object, std::string_view name)
{
    if (!object.is_object()) {
        return nullptr;
    }
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

QString AsString(const Json& value, std::string_view name)
{
    if (value.is_null()) {
        return QString();
    }
    if (!value.is_string()) {
        WrongType(name, "string", value);
    }
    QString text = ToQString(value.get_ref<const std::string&>());
    if (text.isNull()) {
        text = QStringLiteral("");
    }
    return text;
}

std::int64_t AsInt64(const Json& value, std::string_view name)
{
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return static_cast<std::int64_t>(u);
        }
    }
    WrongType(name, "integer", value);
}

std::int32_t AsInt32(const Json& value, std::string_view name)
{
    if (value.is_number_integer()) {
        const auto v = AsInt64(value, name);
        if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max()) {
            return static_cast<std::int32_t>(v);
        }
    }
    WrongType(name, "32-bit integer", value);
}

double AsDouble(const Json& value, std::string_view name)
{
    if (!value.is_number()) {
        WrongType(name, "number", value);
    }
    return value.get<double>();
}

bool AsBool(const Json& value, std::string_view name)
{
    if (!value.is_boolean()) {
        WrongType(name, "boolean", value);
    }
    return value.get<bool>();
}

void RequireObject(const Json& value, std::string_view what)
{
    if (!value.is_object()) {
        WrongType(what, "object", value);
    }
}

void ReadString(const Json& object, std::string_view name, QString& target)
{
    if (const Json* v = Find(object, name)) {
        target = AsString(*v, name);
    }
}

void ReadInt32(const Json& object, std::string_view name, std::int32_t& target)
{
    if (const Json* v = Find(object, name)) {
        target = AsInt32(*v, name);
    }
}

void ReadInt64(const Json& object, std::string_view name, std::int64_t& target)
{
    if (const Json* v = Find(object, name)) {
        target = AsInt64(*v, name);
    }
}

void ReadFloat(const Json& object, std::string_view name, float& target)
{
    if (const Json* v = Find(object, name)) {
        target = static_cast<float>(AsDouble(*v, name));
    }
}

void ReadDouble(const Json& object, std::string_view name, double& target)
{
    if (const Json* v = Find(object, name)) {
        target = AsDouble(*v, name);
    }
}

void ReadBool(const Json& object, std::string_view name, bool& target)
{
    if (const Json* v = Find(object, name)) {
        target = AsBool(*v, name);
    }
}

void ReadOptionalFloat(const Json& object, std::string_view name, std::optional<float>& target)
{
    if (const Json* v = Find(object, name)) {
        target = v->is_null() ? std::nullopt : std::optional<float>(static_cast<float>(AsDouble(*v, name)));
    }
}

void ReadOptionalBool(const Json& object, std::string_view name, std::optional<bool>& target)
{
    if (const Json* v = Find(object, name)) {
        target = v->is_null() ? std::nullopt : std::optional<bool>(AsBool(*v, name));
    }
}

void ReadOptionalInt32(const Json& object, std::string_view name, std::optional<std::int32_t>& target)
{
    if (const Json* v = Find(object, name)) {
        target = v->is_null() ? std::nullopt : std::optional<std::int32_t>(AsInt32(*v, name));
    }
}

} // namespace JsonReading
