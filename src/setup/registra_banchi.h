#pragma once
// Makes the counters editor and the operators editor known to the main window.

namespace qz {

// Registers BANCHI (menu "BANCHI", toolbar and info bar) and F_OPERATORI
// (menu "OPERATORI"; opened only for an administrator).
void REGISTRA_BANCHI();

} // namespace qz
