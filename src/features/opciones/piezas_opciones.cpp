#include "features/opciones/piezas_opciones.h"

#include "shared/widgets/iconos.h"
#include "shared/widgets/qx_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace qx::opciones {

QAbstractButton *barraSuperior(QVBoxLayout *caja, ContextoApp &app, const QString &titulo,
                               const QString &subtitulo) {
    auto *barra = new QWidget;
    barra->setProperty("qxBarra", true);
    auto *fila = new QHBoxLayout(barra);
    fila->setContentsMargins(12, 10, 16, 10);
    auto *atras = new QToolButton(barra);
    atras->setObjectName(QStringLiteral("botonVolver"));
    atras->setIcon(icono(Icono::Atras, QXTheme::actual().colores().onSurface));
    atras->setAutoRaise(true);
    atras->setToolTip(QStringLiteral("Volver"));
    QObject::connect(atras, &QToolButton::clicked, barra, [&app] {
        if (!app.router.volver()) app.router.go(QStringLiteral("/opciones"));
    });
    fila->addWidget(atras);
    auto *textos = new QVBoxLayout;
    textos->setSpacing(0);
    auto *t = new QLabel(titulo, barra);
    t->setProperty("qxTituloBarra", true);
    t->setObjectName(QStringLiteral("tituloPagina"));
    textos->addWidget(t);
    if (!subtitulo.isEmpty()) {
        auto *s = new QLabel(subtitulo, barra);
        s->setObjectName(QStringLiteral("subtituloPagina"));
        s->setStyleSheet(QStringLiteral("color: palette(placeholder-text); font-size: 12px;"));
        textos->addWidget(s);
    }
    fila->addLayout(textos, 1);
    caja->addWidget(barra);
    caja->addWidget(divisor(nullptr));
    return atras;
}

QFrame *tarjeta(QWidget *padre, QVBoxLayout **caja) {
    auto *f = new QFrame(padre);
    f->setProperty("qxCard", true);
    auto *c = new QVBoxLayout(f);
    c->setContentsMargins(16, 14, 16, 14);
    c->setSpacing(10);
    if (caja) *caja = c;
    return f;
}

QLabel *insignia(const QString &texto, const QColor &color, QWidget *padre) {
    auto *l = new QLabel(texto, padre);
    const QColor fondo = conOpacidad(color, 0.14);
    l->setStyleSheet(QStringLiteral("QLabel { color: %1; background: rgba(%2,%3,%4,%5); "
                                    "border-radius: 6px; padding: 1px 7px; font-size: 11px; "
                                    "font-weight: 700; }")
                         .arg(color.name())
                         .arg(fondo.red())
                         .arg(fondo.green())
                         .arg(fondo.blue())
                         .arg(fondo.alphaF()));
    return l;
}

QFrame *divisor(QWidget *padre) {
    auto *d = new QFrame(padre);
    d->setProperty("qxDivisor", true);
    d->setFixedHeight(1);
    return d;
}

bool sesionAdministrador(const ContextoApp &app) {
    const auto &u = app.sesion.usuarioActivo.value();
    return u && u->rol == UserRole::admin;
}

}  // namespace qx::opciones
