#pragma once
// The program's start-up (run by the login window each time it loads), the
// login check and the end of the program.
#include <QString>
#include <functional>

namespace qz {

// The whole set-up before a password is asked: operations log, colours,
// program folder, picture folders, reset marker, default settings, the
// validation of each key into StatoProgramma and Setting, a new database
// when the named one is missing, and the opening of the database.
// Returns false when no database was chosen: the program must end.
bool AVVIO_PROGRAMMA();

// The reset marker INDEX.INI (part of AVVIO_PROGRAMMA). True when a reset was
// done; the secrets of the old settings file are then in *segreti as
// KEY=value pairs, to be written again once the defaults are in place.
bool RESET_DA_MARCATORE(QList<QPair<QString, QString>>* segreti);

// Checks a typed password against the OP rows in IdOp order. The text is
// upper-cased first; an empty text never matches. On a match Operatore takes
// the row and LASTPASSWORD is written (a salted digest when ricorda is set,
// else empty). attesa runs after each row that does not match. When the
// operators cannot be read the reason goes to *errore (false is then no
// verdict on the password).
bool VERIFICA_OPERATORE(const QString& parola, bool ricorda,
                        const std::function<void()>& attesa = {}, QString* errore = nullptr);

// The access code of the settings dialog: true when the typed value equals,
// as a number, the key CODICE_SETTING. An unset or non-numeric code never
// matches. The comparison takes the same time wherever the texts differ.
bool CODICE_SETTING_VALIDO(double valore);

// Installs Qt's Italian translation, so that the standard buttons of the
// message boxes and file dialogs read in Italian. False when it is missing.
bool CARICA_TRADUZIONE_QT();

// Ends the program (the event loop of the application). Tests install a
// function of their own so that nothing quits under them.
void FINE_PROGRAMMA();
void setFineProgramma(std::function<void()> fine);

} // namespace qz
