/*
 * Creates the three parts as children of this object, handing the clock to the players;
 * Retranslate passes on to the two parts with text.
 */
#include "viewmodels/PlayerMapViewModel.h"

#include <utility>

PlayerMapViewModel::PlayerMapViewModel(ISettingsService& settings, IMapLoaderService& mapLoader, Clock clock,
                                       QObject* parent)
    : ObservableObject(parent), m_venue(new MapVenueViewModel(settings, mapLoader, this)),
      m_viewport(new MapViewportViewModel(this)), m_players(new MapPlayersViewModel(std::move(clock), this))
{
}

void PlayerMapViewModel::Retranslate()
{
    m_venue->Retranslate();
    m_players->Retranslate();
}
