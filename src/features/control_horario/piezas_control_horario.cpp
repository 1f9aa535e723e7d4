/*
 * Builds the small widgets and Spanish date texts used by the time-clock screens. The date
 * functions layer on one another: the short day and month text is the base, and the other two add
 * the weekday before it or the year after it.
 */
#include "features/control_horario/piezas_control_horario.h"

#include "features/comun/barra_pagina.h"
#include "shared/widgets/boton.h"
#include "shared/widgets/qx_theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace qx::horario {

namespace {

// Takes its text by value because remove() edits in place. It drops the dots a locale may put
// after short names, so "may." becomes "may".
QString sinPuntos(QString t) { return t.remove(QLatin1Char('.')); }

}  // namespace

QHBoxLayout *barraSuperior(QVBoxLayout *caja, const QString &titulo, AppRouter &router,
                           const QString &siNoHay, QWidget *derecha) {
    auto *barra = new BarraPagina(router, nullptr);
    barra->setSiNoHay(siNoHay);
    barra->atras(QStringLiteral("botonVolver"));
    barra->titulo(titulo, QStringLiteral("tituloPagina"));
    if (derecha) barra->fila()->addWidget(derecha);
    barra->colocar(caja);
    return barra->fila();
}

QPushButton *botonVerde(const QString &texto, Icono icono, QWidget *padre) {
    auto *b = new QPushButton(texto, padre);
    b->setIcon(qx::icono(icono, Qt::white, 18));
    b->setCursor(Qt::PointingHandCursor);
    rellenarBoton(b, QColor(kVerde));
    return b;
}

// Qt numbers weekdays from 1 for Monday in both QDate and QLocale, so 2025-05-05 gives 1 and then
// "lun 5 may".
QString textoDiaSemana(const QDate &dia) {
    const QLocale es(QLocale::Spanish, QLocale::Spain);
    return sinPuntos(es.dayName(dia.dayOfWeek(), QLocale::ShortFormat)) + QLatin1Char(' ') +
           textoDiaMes(dia);
}

QString textoDiaAnio(const QDate &dia) {
    return textoDiaMes(dia) + QLatin1Char(' ') + QString::number(dia.year());
}

QString textoDiaMes(const QDate &dia) {
    const QLocale es(QLocale::Spanish, QLocale::Spain);
    return QString::number(dia.day()) + QLatin1Char(' ') +
           sinPuntos(es.monthName(dia.month(), QLocale::ShortFormat));
}

}  // namespace qx::horario
