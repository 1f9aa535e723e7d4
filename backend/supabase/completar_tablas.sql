-- Brings public's tables up to the ones schema.sql made in qx_tablas_nuevas (see
-- tablas.sql). Definitions are read from the catalog and written for public with the
-- scratch schema's name taken out.
DO $$
DECLARE
  t record;
  c record;
  k record;
  v_nuevo text;
  v_definicion text;
BEGIN
  -- Missing tables, with their columns and defaults; their keys come below.
  FOR t IN
    SELECT n.relname FROM pg_catalog.pg_class n
     WHERE n.relnamespace = 'qx_tablas_nuevas'::regnamespace AND n.relkind = 'r'
       AND to_regclass(format('public.%I', n.relname)) IS NULL
     ORDER BY n.oid
  LOOP
    EXECUTE format('CREATE TABLE public.%I (LIKE qx_tablas_nuevas.%I INCLUDING DEFAULTS)',
                   t.relname, t.relname);
  END LOOP;

  -- Columns: missing ones added, the others given the new type, default and NOT NULL.
  FOR c IN
    SELECT n.relname AS tabla, a.attname AS columna,
           pg_catalog.format_type(a.atttypid, a.atttypmod) AS tipo, a.attnotnull AS no_nulo,
           pg_catalog.pg_get_expr(d.adbin, d.adrelid) AS defecto,
           v.attname IS NOT NULL AS existe,
           pg_catalog.format_type(v.atttypid, v.atttypmod) AS tipo_antes,
           coalesce(v.attnotnull, false) AS no_nulo_antes,
           pg_catalog.pg_get_expr(dv.adbin, dv.adrelid) AS defecto_antes
      FROM pg_catalog.pg_class n
      JOIN pg_catalog.pg_attribute a ON a.attrelid = n.oid AND a.attnum > 0 AND NOT a.attisdropped
      LEFT JOIN pg_catalog.pg_attrdef d ON d.adrelid = n.oid AND d.adnum = a.attnum
      LEFT JOIN pg_catalog.pg_attribute v
             ON v.attrelid = format('public.%I', n.relname)::regclass AND v.attname = a.attname
            AND NOT v.attisdropped
      LEFT JOIN pg_catalog.pg_attrdef dv ON dv.adrelid = v.attrelid AND dv.adnum = v.attnum
     WHERE n.relnamespace = 'qx_tablas_nuevas'::regnamespace AND n.relkind = 'r'
     ORDER BY n.relname, a.attnum
  LOOP
    IF NOT c.existe THEN
      EXECUTE format('ALTER TABLE public.%I ADD COLUMN %I %s', c.tabla, c.columna, c.tipo);
    ELSIF c.tipo_antes IS DISTINCT FROM c.tipo THEN
      EXECUTE format('ALTER TABLE public.%I ALTER COLUMN %I TYPE %s USING %I::%s', c.tabla,
                     c.columna, c.tipo, c.columna, c.tipo);
    END IF;
    -- Only what differs is changed: a database already up to date is left untouched.
    IF c.existe AND c.tipo_antes = c.tipo AND c.defecto_antes IS NOT DISTINCT FROM c.defecto
       AND c.no_nulo_antes = c.no_nulo THEN
      CONTINUE;
    END IF;
    IF c.defecto IS NULL THEN
      EXECUTE format('ALTER TABLE public.%I ALTER COLUMN %I DROP DEFAULT', c.tabla, c.columna);
    ELSE
      EXECUTE format('ALTER TABLE public.%I ALTER COLUMN %I SET DEFAULT %s', c.tabla, c.columna,
                     c.defecto);
      -- Rows that were there before the column take its default, as new rows would.
      IF NOT c.existe THEN
        EXECUTE format('UPDATE public.%I SET %I = DEFAULT WHERE %I IS NULL', c.tabla, c.columna,
                       c.columna);
      END IF;
    END IF;
    IF c.no_nulo AND NOT c.no_nulo_antes THEN
      EXECUTE format('ALTER TABLE public.%I ALTER COLUMN %I SET NOT NULL', c.tabla, c.columna);
    ELSIF NOT c.no_nulo AND c.no_nulo_antes THEN
      EXECUTE format('ALTER TABLE public.%I ALTER COLUMN %I DROP NOT NULL', c.tabla, c.columna);
    END IF;
  END LOOP;

  -- Keys and checks: primary keys first (another primary key is replaced), then the
  -- unique keys they may depend on, then foreign keys and checks.
  FOR k IN
    SELECT n.relname AS tabla, x.conname, x.contype,
           replace(pg_catalog.pg_get_constraintdef(x.oid), 'qx_tablas_nuevas.', 'public.') AS def
      FROM pg_catalog.pg_constraint x
      JOIN pg_catalog.pg_class n ON n.oid = x.conrelid
     WHERE n.relnamespace = 'qx_tablas_nuevas'::regnamespace
     ORDER BY CASE x.contype WHEN 'p' THEN 0 WHEN 'u' THEN 1 ELSE 2 END, n.relname, x.conname
  LOOP
    CONTINUE WHEN EXISTS (SELECT 1 FROM pg_catalog.pg_constraint p
                           WHERE p.conrelid = format('public.%I', k.tabla)::regclass
                             AND p.contype = k.contype
                             AND pg_catalog.pg_get_constraintdef(p.oid) = k.def);
    IF k.contype = 'p' THEN
      SELECT p.conname INTO v_nuevo FROM pg_catalog.pg_constraint p
       WHERE p.conrelid = format('public.%I', k.tabla)::regclass AND p.contype = 'p';
      IF FOUND THEN
        EXECUTE format('ALTER TABLE public.%I DROP CONSTRAINT %I', k.tabla, v_nuevo);
      END IF;
    ELSIF EXISTS (SELECT 1 FROM pg_catalog.pg_constraint p
                   WHERE p.conrelid = format('public.%I', k.tabla)::regclass
                     AND p.conname = k.conname) THEN
      EXECUTE format('ALTER TABLE public.%I DROP CONSTRAINT %I', k.tabla, k.conname);
    END IF;
    EXECUTE format('ALTER TABLE public.%I ADD CONSTRAINT %I %s', k.tabla, k.conname, k.def);
  END LOOP;

  -- Indexes that are not a key's.
  FOR k IN
    SELECT i.relname AS nombre,
           replace(pg_catalog.pg_get_indexdef(i.oid), 'qx_tablas_nuevas.', 'public.') AS def
      FROM pg_catalog.pg_index x
      JOIN pg_catalog.pg_class i ON i.oid = x.indexrelid
     WHERE i.relnamespace = 'qx_tablas_nuevas'::regnamespace
       AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_constraint p WHERE p.conindid = i.oid)
  LOOP
    v_definicion := (SELECT pg_catalog.pg_get_indexdef(to_regclass(format('public.%I', k.nombre))));
    CONTINUE WHEN v_definicion = k.def;
    IF v_definicion IS NOT NULL THEN
      EXECUTE format('DROP INDEX public.%I', k.nombre);
    END IF;
    EXECUTE k.def;
  END LOOP;
END
$$;
