/*
 * Builds a complete BC3 file in memory from fixed tables of trades and resources, and returns it
 * with the figures a test can compare against what was read from the bytes. Resources go first
 * into a separate body list, then each chapter adds its items, and after them its own price and
 * its list of children. The root's record needs the sum of all chapters but stands before them in
 * the file, so the body is held back until that sum is known. A single seeded generator supplies
 * every price and quantity, so adding, removing or reordering a draw changes the figures that
 * follow it.
 */
#pragma once
// A BC3 file as a construction budgeting program writes one: the rehabilitation of a
// block of flats, fourteen chapters of real trades, a few hundred concepts (items, and
// the labour, materials and machinery their unit prices are made of), long texts,
// measurement records, CR LF line ends, and the accents of Spanish in the file's own
// code page (~V declares "ANSI"; every character here is in ISO 8859-1, as Windows-1252
// writes it). Each chapter states its price as the sum of its lines rounded to cents, as
// such programs do, so the reader's price reconciliation has work to do.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cmath>
#include <vector>

namespace qxtest {

// What one chapter of the file should give when read, in the order the chapters are written.
struct CapituloObraBc3 {
    QString titulo;
    double precio = 0;  // as stated in its ~C record
    // Counts items after the repetition over portals: a chapter of five trades has 25.
    int partidas = 0;
};

struct ObraBc3 {
    QByteArray bytes;  // ISO 8859-1
    QString titulo;
    std::vector<CapituloObraBc3> capitulos;
    // Sum of the chapter prices, each already in cents, so it agrees with the prices written in
    // the file and not with the unrounded products.
    double total = 0;
    // Counts the ~C records: 1 root, 8 resources, 14 chapters and 51 trades × 5 portals = 255
    // items, 278 in all.
    int conceptos = 0;
};

// Takes no input and keeps no state between calls, so each call starts again from the same seed
// and gives the same prices and quantities.
inline ObraBc3 obraBc3() {
    struct Trabajo {
        const char *nombre;
        const char *unidad;
    };
    // Position in these tables makes the codes, so inserting a trade renumbers those after it and
    // shifts the later draws. Use only characters that exist in ISO 8859-1 (½, Ø and × do): the
    // final conversion cannot keep others.
    const std::vector<std::pair<QString, std::vector<Trabajo>>> oficios{
        {QStringLiteral("Demoliciones y trabajos previos"),
         {{"Demolición de tabique de ladrillo hueco", "m2"},
          {"Levantado de carpintería exterior", "ud"},
          {"Picado de enfoscado en paramentos", "m2"},
          {"Retirada de escombros a contenedor", "m3"},
          {"Desmontaje de instalación eléctrica", "pa"}}},
        {QStringLiteral("Movimiento de tierras"),
         {{"Excavación en zanjas con medios mecánicos", "m3"},
          {"Relleno y compactación con zahorra", "m3"},
          {"Transporte de tierras a vertedero", "m3"}}},
        {QStringLiteral("Cimentación"),
         {{"Hormigón de limpieza HL-150", "m2"},
          {"Zapata corrida de hormigón armado", "m3"},
          {"Acero corrugado B 500 S", "kg"}}},
        {QStringLiteral("Estructura de hormigón y acero"),
         {{"Pilar de hormigón armado HA-25", "m3"},
          {"Forjado unidireccional de viguetas", "m2"},
          {"Perfil laminado S275 en refuerzo de vigas", "kg"},
          {"Zuncho de atado perimetral", "m"}}},
        {QStringLiteral("Albañilería y tabiquería"),
         {{"Fábrica de ladrillo perforado de ½ pie", "m2"},
          {"Tabique de placa de yeso laminado", "m2"},
          {"Recibido de cercos y premarcos", "ud"},
          {"Ayudas de albañilería a instalaciones", "h"}}},
        {QStringLiteral("Cubiertas e impermeabilización"),
         {{"Cubierta inclinada de teja cerámica mixta", "m2"},
          {"Impermeabilización con lámina asfáltica", "m2"},
          {"Canalón de zinc de 33 cm de desarrollo", "m"},
          {"Bajante de PVC Ø 90 mm", "m"}}},
        {QStringLiteral("Fontanería y saneamiento"),
         {{"Tubería de polietileno reticulado Ø 20", "m"},
          {"Colector de PVC para saneamiento", "m"},
          {"Inodoro de porcelana vitrificada", "ud"},
          {"Plato de ducha de resina 120×80", "ud"},
          {"Termo eléctrico de 80 litros", "ud"}}},
        {QStringLiteral("Electricidad e iluminación"),
         {{"Cuadro general de mando y protección", "ud"},
          {"Circuito interior bajo tubo corrugado", "m"},
          {"Punto de luz sencillo", "ud"},
          {"Toma de corriente tipo schuko", "ud"},
          {"Luminaria LED empotrable de 18 W", "ud"}}},
        {QStringLiteral("Carpintería de madera"),
         {{"Puerta de paso lacada en blanco", "ud"},
          {"Armario empotrado de dos hojas", "ud"},
          {"Rodapié de DM hidrófugo", "m"}}},
        {QStringLiteral("Carpintería metálica y cerrajería"),
         {{"Ventana de aluminio con rotura de puente térmico", "m2"},
          {"Barandilla de acero galvanizado", "m"},
          {"Puerta de portal de acero y vidrio", "ud"}}},
        {QStringLiteral("Revestimientos y pavimentos"),
         {{"Solado de gres porcelánico 60×60", "m2"},
          {"Alicatado de azulejo cerámico", "m2"},
          {"Enfoscado de mortero de cemento", "m2"},
          {"Falso techo de escayola", "m2"}}},
        {QStringLiteral("Pintura y acabados"),
         {{"Pintura plástica lisa en paramentos", "m2"},
          {"Esmalte sintético sobre cerrajería", "m2"},
          {"Limpieza final de obra", "m2"}}},
        {QStringLiteral("Seguridad y salud"),
         {{"Andamio tubular homologado", "m2"},
          {"Protección colectiva con red de seguridad", "m"},
          {"Equipos de protección individual", "pa"}}},
        {QStringLiteral("Gestión de residuos"),
         {{"Contenedor de residuos de construcción", "ud"},
          {"Canon de vertido de residuos mixtos", "t"}}},
    };
    // Breakdowns pick from this list by index: 0 to 3 for labour, 5 or 6 for a main material.
    // MT003 is named literally there, so reordering rows or renaming that code breaks the
    // references.
    const std::vector<std::pair<QString, QString>> recursos{
        {QStringLiteral("MO001"), QStringLiteral("Oficial 1ª construcción")},
        {QStringLiteral("MO002"), QStringLiteral("Peón ordinario construcción")},
        {QStringLiteral("MO003"), QStringLiteral("Oficial 1ª electricista")},
        {QStringLiteral("MO004"), QStringLiteral("Oficial 1ª fontanero")},
        {QStringLiteral("MQ001"), QStringLiteral("Retroexcavadora sobre neumáticos")},
        {QStringLiteral("MT001"), QStringLiteral("Mortero de cemento M-5")},
        {QStringLiteral("MT002"), QStringLiteral("Ladrillo cerámico perforado")},
        {QStringLiteral("MT003"), QStringLiteral("Material auxiliar y pequeño material")},
    };

    ObraBc3 obra;
    obra.titulo = QStringLiteral("Rehabilitación de edificio de viviendas en C/ Peñalver, Logroño");
    const QString fecha = QStringLiteral("140326");
    QStringList r;
    r << QStringLiteral("~V|Mediciones Rioja|FIEBDC-3/2016|Presupuestos Obra 2.4||ANSI|");
    r << QStringLiteral("~K|\\2\\2\\3\\2\\2\\2\\2\\EUR\\|0|");
    // The root first, as these programs write it; its price is set below.
    QStringList hijosRaiz;
    // Everything that follows the root's own records, collected while the total is still being
    // added up.
    QStringList cuerpo;
    // Starts at 1 for the root, whose ~C is written outside the loops.
    int conceptos = 1;
    unsigned semilla = 20260314;
    // Returns a whole number from 0 to tope - 1; tope must be above zero. Unsigned overflow wraps
    // by definition, which the generator relies on, and the shift drops the low bits, which repeat
    // in short cycles in this kind of generator.
    const auto azar = [&semilla](int tope) {
        semilla = semilla * 1103515245u + 12345u;
        return int((semilla >> 8) % unsigned(tope));
    };
    for (const auto &[codigo, nombre] : recursos) {
        // Between 12.50 and 42.49, in whole cents, so the two decimals written lose nothing.
        const double precio = 12.5 + azar(3000) / 100.0;
        cuerpo << QStringLiteral("~C|%1|h|%2|%3|%4|1|")
                      .arg(codigo, nombre)
                      .arg(precio, 0, 'f', 2)
                      .arg(fecha);
        ++conceptos;
    }
    for (size_t c = 0; c < oficios.size(); ++c) {
        const auto &[tituloCap, trabajos] = oficios[c];
        // In BC3 a code ending in # is a chapter and one ending in ## is the root. The first
        // chapter gives "01#", the last "14#".
        const QString codCap = QStringLiteral("%1#").arg(c + 1, 2, 10, QLatin1Char('0'));
        // A child is three fields: code, factor, quantity. Joining them with a backslash gives
        // 01#\1\1\02#\1\1, and the ~D template adds the closing one.
        hijosRaiz << codCap + QStringLiteral("\\1\\1");
        QStringList hijos;
        double precioCap = 0;
        int partidas = 0;
        // Each trade repeated over the building's five portals, with its own quantity.
        for (int bloque = 1; bloque <= 5; ++bloque)
            for (size_t t = 0; t < trabajos.size(); ++t) {
                // Chapter 2, trade 3, portal 4 gives E02034. The fixed widths keep codes unique up
                // to 99 chapters, 99 trades and 9 portals.
                const QString cod = QStringLiteral("E%1%2%3")
                                        .arg(c + 1, 2, 10, QLatin1Char('0'))
                                        .arg(t + 1, 2, 10, QLatin1Char('0'))
                                        .arg(bloque);
                // From 5.00 to 454.99 in cents, and the quantity below from 1.000 to 120.999 in
                // thousandths: both are written with all their decimals, so a reader multiplies
                // the same figures as this code.
                const double precio = 5 + azar(45000) / 100.0;
                const double cantidad = 1 + azar(120000) / 1000.0;
                const QString nombre = QString::fromUtf8(trabajos[t].nombre) +
                                       QStringLiteral(" (portal %1)").arg(bloque);
                cuerpo << QStringLiteral("~C|%1|%2|%3|%4|%5|0|")
                              .arg(cod, QString::fromLatin1(trabajos[t].unidad), nombre)
                              .arg(precio, 0, 'f', 2)
                              .arg(fecha);
                cuerpo << QStringLiteral("~T|%1|%2, según proyecto técnico y dirección "
                                         "facultativa. Incluso pequeño material, medios "
                                         "auxiliares y limpieza.|")
                              .arg(cod, QString::fromUtf8(trabajos[t].nombre));
                // The unit price's own breakdown: the reader does not go this deep.
                cuerpo << QStringLiteral("~D|%1|%2\\1\\0.350\\%3\\1\\0.200\\MT003\\1\\0.020\\|")
                              .arg(cod, recursos[size_t(azar(4))].first,
                                   recursos[size_t(5 + azar(2))].first);
                // Placeholder %3 stands twice, so one arg call fills both the stated total and the
                // single measurement line, which is 1 unit × that length with the other two
                // dimensions blank. The two therefore agree.
                cuerpo << QStringLiteral("~M|%1\\%2|1\\|%3|\\Portal %4\\1\\%3\\\\\\|")
                              .arg(codCap, cod)
                              .arg(cantidad, 0, 'f', 3)
                              .arg(bloque);
                hijos << QStringLiteral("%1\\1\\%2").arg(cod).arg(cantidad, 0, 'f', 3);
                // Rounded line by line, before adding: two lines of 6.00 × 1.004 give 6.02 + 6.02
                // = 12.04, while rounding only their sum of 12.048 would give 12.05.
                precioCap += std::round(precio * cantidad * 100) / 100;
                ++partidas;
                ++conceptos;
            }
        // The terms are already cents; this only clears the binary residue that adding doubles
        // leaves.
        precioCap = std::round(precioCap * 100) / 100;
        // Written after its items because the price is known only now, so children precede their
        // chapter in the file.
        cuerpo << QStringLiteral("~C|%1||%2|%3|%4|0|")
                      .arg(codCap, tituloCap)
                      .arg(precioCap, 0, 'f', 2)
                      .arg(fecha);
        cuerpo << QStringLiteral("~D|%1|%2\\|").arg(codCap, hijos.join(QLatin1Char('\\')));
        ++conceptos;
        obra.capitulos.push_back({tituloCap, precioCap, partidas});
        obra.total += precioCap;
    }
    obra.total = std::round(obra.total * 100) / 100;
    // The title is filled in first and alone, so a %2 or %3 inside it would be taken for a
    // placeholder by the calls that follow.
    r << QStringLiteral("~C|REHABPENALVER##||%1|%2|%3|0|")
             .arg(obra.titulo)
             .arg(obra.total, 0, 'f', 2)
             .arg(fecha);
    r << QStringLiteral("~T|REHABPENALVER##|Proyecto básico y de ejecución. Promotor: Comunidad de "
                        "propietarios Peñalver 12.|");
    r << cuerpo;
    r << QStringLiteral("~D|REHABPENALVER##|%1\\|").arg(hijosRaiz.join(QLatin1Char('\\')));
    // One byte per character, and the last record ends in CR LF like the others.
    obra.bytes = (r.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1();
    obra.conceptos = conceptos;
    return obra;
}

}  // namespace qxtest
