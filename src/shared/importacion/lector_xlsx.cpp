#include "shared/importacion/lector_xlsx.h"

#include <QBuffer>
#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <cmath>
#include <vector>

namespace qx {

ErrorLecturaXlsx::ErrorLecturaXlsx()
    : std::runtime_error("No se pudo leer el archivo (solo .xlsx)") {}

QString HojaXlsx::celda(int fila, int columna) const {
    if (fila < 0 || columna < 0 || columna >= kColumnasHoja) return {};
    return datos_.value(qint64(fila) * kColumnasHoja + columna);
}

bool HojaXlsx::esNumero(int fila, int columna) const {
    if (fila < 0 || columna < 0 || columna >= kColumnasHoja) return false;
    return numeros_.contains(qint64(fila) * kColumnasHoja + columna);
}

void HojaXlsx::poner(int fila, int columna, const QString &texto, bool numero) {
    if (texto.isEmpty() || fila < 0 || columna < 0 || columna >= kColumnasHoja) return;
    const qint64 clave = qint64(fila) * kColumnasHoja + columna;
    datos_.insert(clave, texto);
    if (numero)
        numeros_.insert(clave);
    else
        numeros_.remove(clave);
    filas_ = std::max(filas_, fila + 1);
}

namespace {

// Largest part read from the archive, and the sheet's limits.
constexpr qint64 kMaxParteXlsx = 64LL * 1024 * 1024;
constexpr int kMaxFilasXlsx = 1048576;
constexpr int kMaxColumnasXlsx = 16384;

QByteArray leerParte(QuaZip &zip, const QString &nombre, bool obligatoria) {
    if (!zip.setCurrentFile(nombre, QuaZip::csSensitive)) {
        if (obligatoria) throw ErrorLecturaXlsx();
        return {};
    }
    QuaZipFile f(&zip);
    if (!f.open(QIODevice::ReadOnly)) throw ErrorLecturaXlsx();
    QByteArray datos;
    char trozo[65536];
    for (;;) {
        const qint64 n = f.read(trozo, sizeof trozo);
        if (n < 0) throw ErrorLecturaXlsx();
        if (n == 0) break;
        if (datos.size() + n > kMaxParteXlsx) throw ErrorLecturaXlsx();
        datos.append(trozo, n);
    }
    const bool fin = f.atEnd();
    f.close();
    if (!fin || f.getZipError() != 0) throw ErrorLecturaXlsx();
    return datos;
}

QString atributo(const QXmlStreamReader &x, QStringView nombre) {
    for (const QXmlStreamAttribute &a : x.attributes())
        if (a.name() == nombre) return a.value().toString();
    return {};
}

struct LibroXml {
    QString hojaId, hojaNombre;
    bool fecha1904 = false;
};

LibroXml leerLibro(const QByteArray &xml) {
    LibroXml l;
    QXmlStreamReader x(xml);
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement) continue;
        if (x.name() == u"workbookPr") {
            const QString v = atributo(x, u"date1904");
            l.fecha1904 = v == u"1" || v == u"true";
        } else if (x.name() == u"sheet" && l.hojaNombre.isEmpty()) {
            l.hojaNombre = atributo(x, u"name");
            l.hojaId = atributo(x, u"id");
            if (l.hojaNombre.isEmpty()) l.hojaNombre = QStringLiteral("Hoja");
        }
    }
    if (x.hasError() || l.hojaNombre.isEmpty()) throw ErrorLecturaXlsx();
    return l;
}

// The sheet part's path inside the archive, from the workbook's relationships.
QString rutaHoja(const QByteArray &rels, const QString &id) {
    QXmlStreamReader x(rels);
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement || x.name() != u"Relationship") continue;
        if (atributo(x, u"Id") != id) continue;
        QString destino = atributo(x, u"Target");
        if (destino.startsWith(QLatin1Char('/'))) return destino.mid(1);
        while (destino.startsWith(QStringLiteral("./"))) destino = destino.mid(2);
        return QStringLiteral("xl/") + destino;
    }
    return QStringLiteral("xl/worksheets/sheet1.xml");
}

QStringList leerCompartidas(const QByteArray &xml) {
    QStringList out;
    QXmlStreamReader x(xml);
    QString actual;
    int fonetica = 0;
    bool dentro = false;
    while (!x.atEnd()) {
        const auto t = x.readNext();
        if (t == QXmlStreamReader::StartElement) {
            if (x.name() == u"si") {
                dentro = true;
                actual.clear();
            } else if (x.name() == u"rPh") {
                ++fonetica;
            } else if (x.name() == u"t" && dentro && fonetica == 0) {
                actual += x.readElementText(QXmlStreamReader::IncludeChildElements);
            }
        } else if (t == QXmlStreamReader::EndElement) {
            if (x.name() == u"rPh" && fonetica > 0) --fonetica;
            if (x.name() == u"si" && dentro) {
                out.append(actual);
                dentro = false;
            }
        }
    }
    if (x.hasError()) throw ErrorLecturaXlsx();
    return out;
}

enum class ClaseFormato { general, fecha, hora, fechaHora };

ClaseFormato claseDeCodigo(QString codigo) {
    static const QRegularExpression comillas(QStringLiteral("\"[^\"]*\"|\\\\.|\\[[^\\]]*\\]"));
    codigo = codigo.toLower().remove(comillas);
    const bool fecha = codigo.contains(QLatin1Char('d')) || codigo.contains(QLatin1Char('y'));
    const bool hora = codigo.contains(QLatin1Char('h')) || codigo.contains(QLatin1Char('s'));
    if (fecha && hora) return ClaseFormato::fechaHora;
    if (fecha) return ClaseFormato::fecha;
    if (hora) return ClaseFormato::hora;
    // "mm" alone, or "m/yy" style codes without day or year, stay numbers.
    return ClaseFormato::general;
}

ClaseFormato claseIncorporada(int id) {
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) ||
        (id >= 50 && id <= 58))
        return ClaseFormato::fecha;
    if ((id >= 18 && id <= 21) || (id >= 32 && id <= 33) || (id >= 45 && id <= 47))
        return ClaseFormato::hora;
    if (id == 22) return ClaseFormato::fechaHora;
    return ClaseFormato::general;
}

// For each cell style index, whether its number format shows a date or a time.
std::vector<ClaseFormato> leerEstilos(const QByteArray &xml) {
    QHash<int, ClaseFormato> propios;
    std::vector<ClaseFormato> out;
    QXmlStreamReader x(xml);
    bool enXfs = false;
    while (!x.atEnd()) {
        const auto t = x.readNext();
        if (t == QXmlStreamReader::StartElement) {
            if (x.name() == u"numFmt") {
                propios.insert(atributo(x, u"numFmtId").toInt(),
                               claseDeCodigo(atributo(x, u"formatCode")));
            } else if (x.name() == u"cellXfs") {
                enXfs = true;
            } else if (x.name() == u"xf" && enXfs && out.size() < 65536) {
                const int id = atributo(x, u"numFmtId").toInt();
                out.push_back(propios.contains(id) ? propios.value(id) : claseIncorporada(id));
            }
        } else if (t == QXmlStreamReader::EndElement && x.name() == u"cellXfs") {
            enXfs = false;
        }
    }
    return out;  // a damaged styles part only loses the date formats
}

QString textoNumero(const QString &v, ClaseFormato clase, bool fecha1904) {
    bool ok = false;
    const double n = v.toDouble(&ok);
    if (!ok || !std::isfinite(n)) return v;
    if (clase != ClaseFormato::general && n >= 0 && n < 2958466) {
        const QDate base =
            fecha1904 ? QDate(1904, 1, 1) : (n < 60 ? QDate(1899, 12, 31) : QDate(1899, 12, 30));
        const qint64 ms = qint64(std::llround(n * 86400000.0));
        const QDate dia = base.addDays(ms / 86400000);
        const QTime hora = QTime(0, 0).addMSecs(int(ms % 86400000));
        if (clase == ClaseFormato::hora && n < 1) return hora.toString(QStringLiteral("HH:mm:ss"));
        if (clase == ClaseFormato::fecha || hora == QTime(0, 0))
            return dia.toString(QStringLiteral("yyyy-MM-dd"));
        return QDateTime(dia, hora).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    }
    if (n == std::floor(n) && std::fabs(n) < 1e15) return QString::number(qint64(n));
    return QString::number(n, 'g', QLocale::FloatingPointShortest);
}

// "BC12" → column 54 (0-based) and row 11 (0-based); false when it is not a reference.
bool leerReferencia(QStringView ref, int &fila, int &columna) {
    int c = 0, r = 0, i = 0;
    for (; i < ref.size() && ref[i].isLetter(); ++i) {
        const char16_t u = ref[i].toUpper().unicode();
        if (u < 'A' || u > 'Z' || i >= 3) return false;
        c = c * 26 + (u - 'A' + 1);
    }
    if (i == 0 || i == ref.size()) return false;
    for (; i < ref.size(); ++i) {
        if (!ref[i].isDigit() || r > kMaxFilasXlsx) return false;
        r = r * 10 + ref[i].digitValue();
    }
    if (c > kMaxColumnasXlsx || r < 1 || r > kMaxFilasXlsx) return false;
    fila = r - 1;
    columna = c - 1;
    return true;
}

struct ContextoHoja {
    const QStringList &compartidas;
    const std::vector<ClaseFormato> &estilos;
    bool fecha1904;
};

QString valorCelda(const QString &tipo, const QString &v, const QString &enLinea, int estilo,
                   const ContextoHoja &c, bool &numero) {
    numero = false;
    if (tipo == u"s") {
        bool ok = false;
        const int i = v.toInt(&ok);
        return ok && i >= 0 && i < c.compartidas.size() ? c.compartidas.at(i) : QString();
    }
    if (tipo == u"inlineStr") return enLinea;
    if (tipo == u"b") return v == u"1" ? QStringLiteral("true") : QStringLiteral("false");
    if (tipo == u"str" || tipo == u"e" || tipo == u"d") return v;
    const ClaseFormato clase = estilo >= 0 && estilo < int(c.estilos.size())
                                   ? c.estilos[size_t(estilo)]
                                   : ClaseFormato::general;
    numero = clase == ClaseFormato::general && !v.isEmpty();
    return v.isEmpty() ? QString() : textoNumero(v, clase, c.fecha1904);
}

// Reads one <c> element (the reader stands on its start) into the sheet.
void leerCelda(QXmlStreamReader &x, int filaActual, int &columnaSiguiente, HojaXlsx &hoja,
               const ContextoHoja &c) {
    int fila = filaActual, columna = columnaSiguiente;
    const QString ref = atributo(x, u"r");
    if (!ref.isEmpty() && !leerReferencia(ref, fila, columna)) fila = -1;
    const QString tipo = atributo(x, u"t");
    bool okEstilo = false;
    int estilo = atributo(x, u"s").toInt(&okEstilo);
    if (!okEstilo) estilo = -1;
    QString v, enLinea;
    while (!x.atEnd()) {
        const auto t = x.readNext();
        if (t == QXmlStreamReader::EndElement && x.name() == u"c") break;
        if (t != QXmlStreamReader::StartElement) continue;
        if (x.name() == u"v")
            v = x.readElementText();
        else if (x.name() == u"t")
            enLinea += x.readElementText();
    }
    columnaSiguiente = columna + 1;
    if (fila < 0 || columna >= kMaxColumnasXlsx) return;
    bool numero = false;
    const QString texto = valorCelda(tipo, v, enLinea, estilo, c, numero).trimmed();
    hoja.poner(fila, columna, texto, numero);
}

void leerDatosHoja(const QByteArray &xml, HojaXlsx &hoja, const ContextoHoja &c,
                   const std::function<void(double)> &progreso) {
    QXmlStreamReader x(xml);
    int fila = -1, columna = 0, leidas = 0;
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement) continue;
        if (x.name() == u"row") {
            bool ok = false;
            const int r = atributo(x, u"r").toInt(&ok);
            fila = ok && r >= 1 && r <= kMaxFilasXlsx ? r - 1 : fila + 1;
            columna = 0;
            if (progreso && ++leidas % 500 == 0 && !xml.isEmpty())
                progreso(double(x.characterOffset()) / double(xml.size()));
        } else if (x.name() == u"c") {
            leerCelda(x, std::max(fila, 0), columna, hoja, c);
        }
    }
    if (x.hasError()) throw ErrorLecturaXlsx();
}

}  // namespace

HojaXlsx leerPrimeraHoja(const QByteArray &xlsx, const std::function<void(double)> &progreso) {
    QByteArray copia = xlsx;
    QBuffer buffer(&copia);
    if (!buffer.open(QIODevice::ReadOnly)) throw ErrorLecturaXlsx();
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdUnzip)) throw ErrorLecturaXlsx();
    const LibroXml libro = leerLibro(leerParte(zip, QStringLiteral("xl/workbook.xml"), true));
    const QByteArray rels = leerParte(zip, QStringLiteral("xl/_rels/workbook.xml.rels"), false);
    const QString ruta = rutaHoja(rels, libro.hojaId);
    const QStringList compartidas =
        leerCompartidas(leerParte(zip, QStringLiteral("xl/sharedStrings.xml"), false));
    const std::vector<ClaseFormato> estilos =
        leerEstilos(leerParte(zip, QStringLiteral("xl/styles.xml"), false));
    const QByteArray datos = leerParte(zip, ruta, true);
    zip.close();
    HojaXlsx hoja;
    hoja.nombre = libro.hojaNombre;
    leerDatosHoja(datos, hoja, ContextoHoja{compartidas, estilos, libro.fecha1904}, progreso);
    if (progreso) progreso(1.0);
    return hoja;
}

}  // namespace qx
