// The accepted data-type identifiers.
#include "engine/KnownDataTypes.h"

const std::vector<std::string>& KnownDataTypesInOrder() {
  static const std::vector<std::string>* const list = new std::vector<std::string>{
      "norwen_win_client",          "norwen_winsrv_client",
      "norwen_xc_client",           "norwen_xcser_client",
      "norwen_linuxserver_client",  "norwen_win_virus",
      "norwen_winsrv_virus",        "norwen_xc_virus",
      "norwen_xcser_virus",         "norwen_linuxserver_virus",
      "norwen_win_bd_virus",        "norwen_linuxserver_bd_virus",
      "norwen_macos_bd_virus",      "norwen_win_patch",
      "norwen_winsrv_patch",        "norwen_win_shenzhou_patch",
      "norwen_peripheral",          "norwen_reinforce_win7",
      "norwen_reinforce_xp",        "norwen_software",
      "norwen_winsrv_bd_virus",     "vrdx_edr_Docker",
      "norwen_edr_ioa",             "norwen_threat_incident",
      "norwen_mac_virus",           "norwen_mac_client",
      "norwen_win_ds_eng",          "norwen_module_depend",
      "norwen_qmcx_im_monitor_upgrade", "norwen_popwnd_protection",
  };
  return *list;
}

const std::set<std::string>& KnownDataTypes() {
  // Never destroyed: detached workers may still look names up during exit.
  static const std::set<std::string>* const set =
      new std::set<std::string>(KnownDataTypesInOrder().begin(), KnownDataTypesInOrder().end());
  return *set;
}

bool IsKnownDataType(const std::string& id) { return KnownDataTypes().count(id) != 0; }
