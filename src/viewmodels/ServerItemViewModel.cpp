/*
 * Copies the configured name, path and arguments into the item's fields.
 */
#include "viewmodels/ServerItemViewModel.h"

ServerItemViewModel::ServerItemViewModel(const ServerItemConfig& config, QObject* parent)
    : ObservableObject(parent), m_name(config.Name), m_path(config.Path), m_arguments(config.Arguments)
{
}
