#pragma once
// An answerer for the setup editors' tests that also keeps the title and
// icon of every box it answers.
#include <QList>
#include <QString>
#include <QStringList>

#include "testsupport.h"

namespace setuptest {

class Domande : public qztest::ScriptedDomande {
public:
    int msgBox(const QString& testo, int pulsanti, const QString& titolo, int icona) override
    {
        titoli << titolo;
        icone << icona;
        return ScriptedDomande::msgBox(testo, pulsanti, titolo, icona);
    }
    QStringList titoli;
    QList<int> icone;
};

} // namespace setuptest
