/*
 * Shows each player dot as a row whose role values are read straight from its PlayerDotViewModel,
 * and batches the dots' changes into range notices. NotifyChangedRows collects each dot's change
 * flags, maps them through kChangeRoles to groups of roles, and emits one dataChanged per group,
 * from the first to the last changed row. The pointer groups go out through the companion pointer
 * list, which is connected to this list's row signals from construction on and reads its values
 * back from here.
 */
#include "viewmodels/PlayerDotListModel.h"

#include <array>
#include <limits>

namespace {

// Each group of changes, the roles it names and the list that announces it.
struct ChangeRoles
{
    // The PlayerDotViewModel change flag that this group follows.
    unsigned change;
    QList<int> roles;
    // True when the pointer list, and not this list, announces these roles.
    bool pointers;
};

// The array's order gives the index of each group in the first and last arrays of
// NotifyChangedRows; PlayerIdRole belongs to no group.
const std::array<ChangeRoles, 6> kChangeRoles = {{
    {PlayerDotViewModel::PositionChange,
     {PlayerDotListModel::LabelCanvasXRole, PlayerDotListModel::LabelCanvasYRole},
     false},
    {PlayerDotViewModel::CoordinateTextChange, {PlayerDotListModel::CoordinateTextRole}, false},
    {PlayerDotViewModel::NameChange, {PlayerDotListModel::PlayerNameRole}, false},
    {PlayerDotViewModel::PresenceChange,
     {PlayerDotListModel::HasPositionRole, PlayerDotListModel::OnScreenRole,
      PlayerDotListModel::LabelShownRole},
     false},
    {PlayerDotViewModel::PointerPresenceChange, {PlayerDotListModel::PointerShownRole}, true},
    {PlayerDotViewModel::EdgeChange,
     {PlayerDotListModel::EdgeXRole, PlayerDotListModel::EdgeYRole, PlayerDotListModel::EdgeAngleRole},
     true},
}};

} // namespace

PlayerDotListModel::PlayerDotListModel(QObject* parent)
    : ViewModelListModel(parent), m_pointers(new PlayerDotPointerListModel(this))
{
    // Connected before any row exists, so the pointer list sees every insertion and removal of
    // this list.
    m_pointers->Follow(this);
}

QVariant PlayerDotListModel::data(const QModelIndex& index, int role) const
{
    // A row past Count() gives an empty value instead of reaching Dot().
    if (!index.isValid() || index.row() >= Count()) {
        return {};
    }
    const PlayerDotViewModel* dot = Dot(index.row());
    switch (role) {
    case PlayerIdRole:
        return dot->PlayerId();
    case PlayerNameRole:
        return dot->PlayerName();
    case LabelCanvasXRole:
        return dot->LabelCanvasX();
    case LabelCanvasYRole:
        return dot->LabelCanvasY();
    case CoordinateTextRole:
        return dot->CoordinateText();
    case HasPositionRole:
        return dot->HasPosition();
    case OnScreenRole:
        return dot->IsOnScreen();
    case EdgeXRole:
        return dot->Edge().At.x();
    case EdgeYRole:
        return dot->Edge().At.y();
    case EdgeAngleRole:
        return dot->Edge().AngleDegrees;
    case LabelShownRole:
        return dot->LabelShown();
    case PointerShownRole:
        return dot->PointerShown();
    default:
        return ViewModelListModel::data(index, role);
    }
}

QHash<int, QByteArray> PlayerDotListModel::roleNames() const
{
    QHash<int, QByteArray> names = ViewModelListModel::roleNames();
    names.insert(PlayerIdRole, QByteArrayLiteral("playerId"));
    names.insert(PlayerNameRole, QByteArrayLiteral("playerName"));
    names.insert(LabelCanvasXRole, QByteArrayLiteral("labelCanvasX"));
    names.insert(LabelCanvasYRole, QByteArrayLiteral("labelCanvasY"));
    names.insert(CoordinateTextRole, QByteArrayLiteral("coordinateText"));
    names.insert(HasPositionRole, QByteArrayLiteral("hasPosition"));
    names.insert(OnScreenRole, QByteArrayLiteral("onScreen"));
    names.insert(EdgeXRole, QByteArrayLiteral("edgeX"));
    names.insert(EdgeYRole, QByteArrayLiteral("edgeY"));
    names.insert(EdgeAngleRole, QByteArrayLiteral("edgeAngle"));
    names.insert(LabelShownRole, QByteArrayLiteral("labelShown"));
    names.insert(PointerShownRole, QByteArrayLiteral("pointerShown"));
    return names;
}

void PlayerDotListModel::NotifyChangedRows()
{
    // For each group, the lowest and highest row that changed; max and -1 mark a group with no
    // change.
    std::array<int, kChangeRoles.size()> first;
    std::array<int, kChangeRoles.size()> last;
    first.fill(std::numeric_limits<int>::max());
    last.fill(-1);
    for (int row = 0; row < Count(); ++row) {
        PlayerDotViewModel* dot = Dot(row);
        // What this dot changed since the last call; it is read for every row, even a row whose
        // changes are then dropped below.
        unsigned changes = dot->TakeChanges();
        // Shown or hidden, a marker or pointer gets its values fresh; while
        // hidden it need not follow its player.
        if (changes & PlayerDotViewModel::PresenceChange) {
            changes |= PlayerDotViewModel::PositionChange;
        } else if (!dot->IsOnScreen()) {
            changes &= ~PlayerDotViewModel::PositionChange;
        }
        if (changes & PlayerDotViewModel::PointerPresenceChange) {
            changes |= PlayerDotViewModel::EdgeChange;
        } else if (!dot->PointerShown()) {
            changes &= ~PlayerDotViewModel::EdgeChange;
        }
        // An off-screen marker whose only change was a move, for example, has nothing left to
        // announce.
        if (changes == PlayerDotViewModel::NoChange) {
            continue;
        }
        for (std::size_t group = 0; group < kChangeRoles.size(); ++group) {
            if (changes & kChangeRoles[group].change) {
                // Changes in rows 2 and 7 give a single notice for rows 2 to 7, which also covers
                // the unchanged rows 3 to 6.
                first[group] = std::min(first[group], row);
                last[group] = row;
            }
        }
    }
    for (std::size_t group = 0; group < kChangeRoles.size(); ++group) {
        if (last[group] < 0) {
            continue;
        }
        // Pointer roles are announced only on the pointer list, so this list's delegates are not
        // touched by edge moves.
        if (kChangeRoles[group].pointers) {
            m_pointers->AnnounceChanged(first[group], last[group], kChangeRoles[group].roles);
        } else {
            Q_EMIT dataChanged(index(first[group]), index(last[group]), kChangeRoles[group].roles);
        }
    }
}
