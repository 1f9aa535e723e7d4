-- What the migrations leave in a database (its public schema and the private ones that
-- only its procedures reach), one line per object, sorted: tables with
-- their row security and grants, columns, keys and checks, indexes, functions (their
-- text, settings and grants), policies, triggers, the realtime publication and, with
-- storage, the buckets and their policies. Two databases with the same lines are the
-- same for the program. Row contents are not part of it.
SELECT line FROM (
  SELECT 'tabla ' || c.relname || ' rls=' || c.relrowsecurity || ' acl=' ||
         coalesce(c.relacl::text, '-') AS line
    FROM pg_class c WHERE c.relnamespace IN (SELECT oid FROM pg_namespace WHERE nspname IN ('public', 'qx_privado', 'quexal_privado')) AND c.relkind IN ('r', 'p')
  UNION ALL
  SELECT 'columna ' || c.relname || '.' || a.attname || ' ' ||
         format_type(a.atttypid, a.atttypmod) || ' notnull=' || a.attnotnull || ' def=' ||
         coalesce(pg_get_expr(d.adbin, d.adrelid), '-') || ' acl=' || coalesce(a.attacl::text, '-')
    FROM pg_class c
    JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped
    LEFT JOIN pg_attrdef d ON d.adrelid = c.oid AND d.adnum = a.attnum
   WHERE c.relnamespace IN (SELECT oid FROM pg_namespace WHERE nspname IN ('public', 'qx_privado', 'quexal_privado')) AND c.relkind IN ('r', 'p')
  UNION ALL
  SELECT 'restriccion ' || c.relname || ' ' || x.conname || ' ' || pg_get_constraintdef(x.oid)
    FROM pg_constraint x JOIN pg_class c ON c.oid = x.conrelid
   WHERE c.relnamespace IN (SELECT oid FROM pg_namespace WHERE nspname IN ('public', 'qx_privado', 'quexal_privado'))
  UNION ALL
  SELECT 'indice ' || pg_get_indexdef(i.indexrelid)
    FROM pg_index i JOIN pg_class c ON c.oid = i.indrelid
   WHERE c.relnamespace IN (SELECT oid FROM pg_namespace WHERE nspname IN ('public', 'qx_privado', 'quexal_privado'))
  UNION ALL
  SELECT 'funcion ' || n.nspname || '.' || p.proname || '(' ||
         pg_get_function_identity_arguments(p.oid) || ') -> ' ||
         pg_get_function_result(p.oid) || ' secdef=' || p.prosecdef || ' vol=' ||
         p.provolatile::text || ' config=' || coalesce(p.proconfig::text, '-') || ' acl=' ||
         coalesce(p.proacl::text, '-') || ' md5=' || md5(p.prosrc)
    FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
   WHERE n.nspname IN ('public', 'qx_privado', 'quexal_privado')
  UNION ALL
  SELECT 'politica ' || n.nspname || '.' || c.relname || ' ' || p.polname || ' ' ||
         p.polcmd::text || ' ' || p.polpermissive || ' roles=' ||
         (SELECT string_agg(CASE WHEN r = 0 THEN 'public' ELSE r::regrole::text END, ',' ORDER BY 1)
            FROM unnest(p.polroles) r) ||
         ' using=' || coalesce(pg_get_expr(p.polqual, p.polrelid), '-') ||
         ' check=' || coalesce(pg_get_expr(p.polwithcheck, p.polrelid), '-')
    FROM pg_policy p JOIN pg_class c ON c.oid = p.polrelid
    JOIN pg_namespace n ON n.oid = c.relnamespace
  UNION ALL
  SELECT 'disparador ' || pg_get_triggerdef(t.oid)
    FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid
   WHERE c.relnamespace IN (SELECT oid FROM pg_namespace WHERE nspname IN ('public', 'qx_privado', 'quexal_privado')) AND NOT t.tgisinternal
  UNION ALL
  SELECT 'tiempo_real ' || tablename FROM pg_publication_tables WHERE pubname = 'supabase_realtime'
  UNION ALL
  SELECT 'esquema ' || nspname || ' acl=' || coalesce(nspacl::text, '-') FROM pg_namespace
   WHERE nspname IN ('public', 'qx_privado', 'quexal_privado', 'extensions')
) x ORDER BY line;
