#include "qtfiledialog.h"

#include <QApplication>
#include <QDir>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QRegularExpression>

namespace qz {

QList<QPair<QString, QString>> coppieFiltro(const QString& filtro)
{
    QString f = filtro;
    f.replace(u':', u'|');
    const QStringList parts = f.split(u'|');
    QList<QPair<QString, QString>> out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        out.append({parts.at(i), parts.at(i + 1)});
    return out;
}

namespace {

// The filter as the user reads it in the list of types: the words of a
// pair that shows its patterns itself ("All (*.*)"); "" for the others.
QStringList filtriMostrati(const QString& filtro)
{
    QStringList out;
    for (const auto& coppia : coppieFiltro(filtro))
        out << (coppia.first.contains(u'(') ? coppia.first.trimmed() : QString());
    return out;
}

} // namespace

QStringList filtriQt(const QString& filtro)
{
    static const QRegularExpression trailingList(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    QStringList out;
    for (const auto& [desc, pattern] : coppieFiltro(filtro)) {
        QStringList globs;
        for (QString g : pattern.split(u';', Qt::SkipEmptyParts)) {
            g = g.trimmed();
            if (g.isEmpty())
                continue;
            // "*.*" means every file, with or without a dot.
            globs << (g == QLatin1String("*.*") ? QStringLiteral("*") : g);
        }
        if (globs.isEmpty())
            globs << QStringLiteral("*");
        QString name = desc;
        name.remove(trailingList);
        name = name.trimmed();
        out << (name.isEmpty() ? QString() : name + QLatin1Char(' ')) + QLatin1Char('(') + globs.join(u' ') +
                   QLatin1Char(')');
    }
    if (out.isEmpty())
        out << QStringLiteral("(*)");
    return out;
}

QString mostraDialogoFile(const FileRequest& r)
{
    QFileDialog d(QApplication::activeWindow(), r.title);
    d.setOption(QFileDialog::DontUseNativeDialog, true);
    d.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (r.save)
        d.setFileMode(QFileDialog::AnyFile);
    else if (r.multiSelect)
        d.setFileMode(QFileDialog::ExistingFiles);
    else
        d.setFileMode(r.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    d.setOption(QFileDialog::DontConfirmOverwrite, !(r.save && r.overwritePrompt));
    d.setOption(QFileDialog::ReadOnly, !r.save && r.readOnly);
    // Names match without regard to case, as the patterns were written for.
    d.setFilter(d.filter() & ~QDir::CaseSensitive);
    const QStringList filtri = filtriQt(r.filter);
    d.setNameFilters(filtri);
    if (r.filterIndex >= 1 && r.filterIndex <= filtri.size())
        d.selectNameFilter(filtri.at(r.filterIndex - 1));
    // The list of types reads as the filter was written ("All (*.*)"),
    // while "*.*" still shows the files without a dot.
    const QStringList mostrati = filtriMostrati(r.filter);
    if (auto* tipi = d.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
        for (int i = 0; i < tipi->count() && i < mostrati.size(); ++i)
            if (!mostrati.at(i).isEmpty())
                tipi->setItemText(i, mostrati.at(i));
    }
    if (!r.defaultExt.isEmpty())
        d.setDefaultSuffix(r.defaultExt);
    QString start = r.initDir;
    QString nome = r.fileName;
    if (nome.contains(u'/')) {
        start = QFileInfo(nome).absolutePath();
        nome = QFileInfo(nome).fileName();
    }
    if (!start.isEmpty() && QDir(start).exists())
        d.setDirectory(start);
    if (!nome.isEmpty() && !nome.contains(u'*') && !nome.contains(u'?')) {
        d.selectFile(nome);
    } else if (!nome.isEmpty()) {
        // A proposed pattern ("*.CSV") stands in the name box and lists only
        // the files it matches, whatever the case of their names, until the
        // user picks a type.
        auto* casella = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* modello = d.findChild<QFileSystemModel*>();
        if (casella && modello) {
            casella->setText(nome);
            modello->setNameFilters({nome});
        }
    }
    if (d.exec() != QDialog::Accepted)
        return {};
    const QStringList files = d.selectedFiles();
    if (files.isEmpty())
        return {};
    if (files.size() == 1)
        return files.first();
    QString multi = QFileInfo(files.first()).absolutePath();
    for (const QString& f : files)
        multi += QChar(0) + QFileInfo(f).fileName();
    return multi;
}

} // namespace qz
