#include "viewmodels/ServerItemViewModel.h"

ServerItemViewModel::ServerItemViewModel(const ServerItemConfig& config, ServerLauncherViewModel* owner,
                                         IProcessLauncherService& processes, QObject* parent)
    : ObservableObject(parent), m_config(config), m_owner(owner), m_processes(processes), m_name(config.Name),
      m_path(config.Path), m_arguments(config.Arguments)
{
}
