/*
 * Asks for a file through domande().file(), turning a NUL-separated filter into the bar-separated
 * form the request carries. FILTRO_FIGURE() builds a filter in the NUL form, and SELEZIONA_FILE
 * passes the one it is given through filtroImmagini() before asking.
 */
#include "seleziona_file.h"

#include <QDir>

#include "ask.h"
#include "paths.h"

namespace qz {

QString filtroImmagini(const QString& filtro)
{
    QStringList voci = filtro.split(QChar(0));
    // The closing NUL leaves an empty last item: "Bitmap\0*.bmp\0" splits into "Bitmap", "*.bmp"
    // and "". Left in, it would push "Tutti" into a pattern's place.
    while (!voci.isEmpty() && voci.last().isEmpty())
        voci.removeLast();
    voci << QStringLiteral("Tutti") << QStringLiteral("*.*");
    return voci.join(QLatin1Char('|'));
}

QString SELEZIONA_FILE(QWidget* finestra, bool salva, const QString& titolo, const QString& filtro)
{
    Q_UNUSED(finestra); // the dialog is modal over the active window
    FileRequest r;
    r.save = salva;
    r.initDir = inProgramFolder(QStringLiteral("IMMAGINI"));
    r.title = titolo;
    r.filter = filtroImmagini(filtro);
    r.filterIndex = 1;
    r.mustExist = !salva;
    r.overwritePrompt = salva;

    const QString corrente = QDir::currentPath();
    const QString scelto = domande().file(r);
    if (QDir::currentPath() != corrente)
        QDir::setCurrent(corrente);
    if (scelto.size() > LunghezzaMassimaPercorso)
        return QString();
    return scelto;
}

QString FILTRO_FIGURE()
{
    const QChar z(0);
    QString f;
    const char* const coppie[][2] = {
        {"Image Filess", "*gif;*.bmp;*.jpg;*.jpeg;*.ico;*.cur;*.wmf;*.emf;*.png"},
        {"Bitmaps", "*.bmp"},
        {"GIFs", "*.gif"},
        {"Icons and Cursors", "*.ico;*.cur"},
        {"JPGs", "*.jpg;*.jpeg"},
        {"Meta Files", "*.wmf;*.emf"},
        {"PNGs", "*.png"},
    };
    for (const auto& c : coppie)
        f += QLatin1String(c[0]) + z + QLatin1String(c[1]) + z;
    return f;
}

} // namespace qz
