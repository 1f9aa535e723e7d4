-- The unique keys of the numbers (0071) as a new database gets them, whatever an earlier
-- release left under their names. 0071 skips a key whose name is taken, and one of its
-- first versions made them as UNIQUE constraints over every row: a second document of
-- one type without a number yet ('') then broke the key. Here each name is looked at for
-- what it is: a constraint is dropped, and so is an index that is not the partial unique
-- index over the key's columns for the rows with a number; then the key is made as 0071
-- makes it (after the same look for numbers already repeated).

DO $$
DECLARE
  r record;
  v_tabla regclass;
  v_indice oid;
  v_columnas text;
  v_repetidos text;
BEGIN
  FOR r IN
    SELECT * FROM (VALUES
      ('tickets', 'tickets_empresa_numero_key', ARRAY['empresa_id', 'numero']),
      ('documentos', 'documentos_empresa_tipo_numero_key', ARRAY['empresa_id', 'tipo', 'numero']),
      ('presupuestos_capitulados', 'presupuestos_capitulados_empresa_numero_key',
       ARRAY['empresa_id', 'numero'])
    ) AS x (tabla, nombre, columnas)
  LOOP
    v_tabla := to_regclass(format('public.%I', r.tabla));
    CONTINUE WHEN v_tabla IS NULL;
    IF EXISTS (SELECT 1 FROM pg_catalog.pg_constraint c
                WHERE c.conrelid = v_tabla AND c.conname = r.nombre) THEN
      EXECUTE format('ALTER TABLE public.%I DROP CONSTRAINT %I', r.tabla, r.nombre);
    END IF;
    SELECT i.indexrelid INTO v_indice
      FROM pg_catalog.pg_index i JOIN pg_catalog.pg_class c ON c.oid = i.indexrelid
     WHERE c.relname = r.nombre AND c.relnamespace = 'public'::regnamespace;
    -- The right key: unique, on this table, over these columns in this order, for the
    -- rows with a number, and no constraint's.
    IF v_indice IS NOT NULL AND NOT EXISTS (
         SELECT 1 FROM pg_catalog.pg_index i
          WHERE i.indexrelid = v_indice AND i.indrelid = v_tabla AND i.indisunique
            AND i.indexprs IS NULL
            AND pg_catalog.pg_get_expr(i.indpred, i.indrelid)
                IN ('(numero <> ''''::text)', '((numero)::text <> ''''::text)')
            AND (SELECT array_agg(a.attname::text ORDER BY k.n)
                   FROM unnest(i.indkey::int2[]) WITH ORDINALITY k (attnum, n)
                   JOIN pg_catalog.pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.attnum)
                = r.columnas
            AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_constraint c WHERE c.conindid = v_indice))
    THEN
      EXECUTE format('DROP INDEX public.%I', r.nombre);
      v_indice := NULL;
    END IF;
    CONTINUE WHEN v_indice IS NOT NULL;
    v_columnas := (SELECT string_agg(format('%I', c), ', ') FROM unnest(r.columnas) c);
    EXECUTE format('SELECT string_agg(format(''%%s (%%s veces)'', d, n), ''; '' ORDER BY d)'
                   '  FROM (SELECT concat_ws('' / '', %1$s) AS d, count(*) AS n FROM public.%2$I'
                   '         WHERE numero::text <> '''' GROUP BY %1$s HAVING count(*) > 1) x',
                   v_columnas, r.tabla)
      INTO v_repetidos;
    IF v_repetidos IS NOT NULL THEN
      RAISE EXCEPTION 'Hay números repetidos en %: %', r.tabla, v_repetidos
        USING ERRCODE = '23505',
              HINT = 'Cambie o borre las filas repetidas y vuelva a aplicar las migraciones';
    END IF;
    EXECUTE format('CREATE UNIQUE INDEX %I ON public.%I (%s) WHERE numero::text <> ''''',
                   r.nombre, r.tabla, v_columnas);
  END LOOP;
END
$$;
