#pragma once
// The main window's "DATABASE" menu. Each entry does its work and tells the
// main window what must follow; it never touches the main window itself.
#include <QString>
#include <QStringList>

class QWidget;

namespace qz {

// What the main window does after a database menu entry.
enum class DopoMenuDb {
    Niente,        // nothing further
    Riavvia,       // show the restart window and close the main window
    AggiornaInfo   // redraw the info bar (SET_INFO)
};

// Captions of MnDB(0) to MnDB(4), in menu order.
QStringList vociMenuDb();

// MnDB(0) "NUOVO DATABASE": CREA_NUOVO_ARCHIVIO; Riavvia, or Niente when the
// first question was cancelled (the database stayed open).
DopoMenuDb MENU_NUOVO_DATABASE(QWidget* main);
// MnDB(1) "APRI DATABASE": SELEZIONA_DATABASE; always Riavvia (also when cancelled).
DopoMenuDb MENU_APRI_DATABASE(QWidget* main);
// MnDB(2) "SALVA DATABASE": the dated copy; always AggiornaInfo.
DopoMenuDb MENU_SALVA_DATABASE(QWidget* main);
// MnDB(3) "AGGIORNA VER. <  0.60": asks, copies the old-format tables into
// counter 1's, reopens the database; Niente.
DopoMenuDb MENU_AGGIORNA_VECCHIO_FORMATO(QWidget* main);
// MnDB(4) "VERIFICA DATABASE": compacts, then shows FrmCHECKDB modally; a
// failed compaction is shown with its reason and runs no check. Niente.
DopoMenuDb MENU_VERIFICA_DATABASE(QWidget* main);

// MnDB(indice) dispatch; an unknown index does nothing.
DopoMenuDb MENU_DB(int indice, QWidget* main);

// The old-format upgrade itself, on a connection of its own to
// StatoProgramma.ATTUALEDB: all-or-nothing. False (and the reason in
// *errore) when an old table is missing or anything fails; then nothing
// has changed.
bool COPIA_VECCHIO_FORMATO(QString* errore = nullptr);

} // namespace qz
