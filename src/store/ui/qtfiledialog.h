#pragma once
// The program's real file dialog: what the answerer of qz::domande() shows
// for a file question.
#include <QStringList>

#include "ask.h"

namespace qz {

// A non-native QFileDialog for the request; the chosen full path, "" when
// cancelled. With multiSelect and several files: the folder and the names,
// NUL-separated.
QString mostraDialogoFile(const FileRequest& richiesta);

// "desc|pattern|desc|pattern" ("|" or ":" separated) as Qt name filters:
// "Access (*.MDB)|*.MDB" -> "Access (*.MDB)"; "*.*" matches every file ("*").
QStringList filtriQt(const QString& filtro);
// The (description, pattern) pairs of a filter text.
QList<QPair<QString, QString>> coppieFiltro(const QString& filtro);

} // namespace qz
