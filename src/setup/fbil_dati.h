#pragma once
// What the scale editor reads of BILANCE beyond the record itself: the lines
// of its list and the address a transmission goes to.
#include <QList>
#include <QString>
#include <cstdint>

namespace qz {

// One line of the editor's list and the scale it opens.
struct RigaListaBilance {
    int id = 0;
    QString testo;
};

// Every stored scale by number: number, model (NESSUNO when it has none),
// address and counter. Throws db::Error on a database failure.
QList<RigaListaBilance> RIGHE_LISTA_BILANCE();

// The stored address of scale `id`; false when it has no row or its IP or
// port is NULL. Throws db::Error on a database failure.
bool INDIRIZZO_BILANCIA(int16_t id, QString& ip, QString& porta);

} // namespace qz
