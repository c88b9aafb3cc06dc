#pragma once

#include "viewmodels/TeamItemViewModel.h"
#include "viewmodels/ViewModelList.h"

// The team cards as a list the view observes. Cards change in place through
// their own properties; the list only inserts and removes rows. Cards are
// owned here.
using TeamListModel = ViewModelList<TeamItemViewModel>;
