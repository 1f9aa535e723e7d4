-- The file buckets: product photos (productos), company logos (logos) and repair
-- photos (reparaciones). Anyone reads a file through its public address (the public
-- bucket serves it without reading rows); listing names is for a signed-in account,
-- and only under its own company's folder (paths "<empresa_id>/..."), where it also
-- writes. A name with a ".." segment is refused: once resolved it could leave the
-- folder. Objects are never deleted by the program.
--
-- Without Supabase's storage schema (a plain PostgreSQL) this part is left out.
DO $$
BEGIN
  IF to_regnamespace('storage') IS NULL THEN
    RAISE WARNING 'Sin esquema storage: no se crean los buckets';
    RETURN;
  END IF;

  INSERT INTO storage.buckets (id, name, public)
  VALUES ('productos', 'productos', true),
         ('logos', 'logos', true),
         ('reparaciones', 'reparaciones', true)
  ON CONFLICT (id) DO UPDATE SET public = true;

  DROP POLICY IF EXISTS quexal_lectura_publica ON storage.objects;
  DROP POLICY IF EXISTS quexal_lectura_empresa ON storage.objects;
  CREATE POLICY quexal_lectura_empresa ON storage.objects FOR SELECT TO authenticated
    USING (bucket_id IN ('productos', 'logos', 'reparaciones')
           AND starts_with(name, (SELECT public.mi_empresa_id())::text || '/'));

  DROP POLICY IF EXISTS quexal_subida_empresa ON storage.objects;
  CREATE POLICY quexal_subida_empresa ON storage.objects FOR INSERT TO authenticated
    WITH CHECK (bucket_id IN ('productos', 'logos', 'reparaciones')
                AND starts_with(name, (SELECT public.mi_empresa_id())::text || '/')
                AND name !~ '(^|/)\.\.(/|$)');

  -- Replacing an object (the photo or logo uploaded again with overwrite).
  DROP POLICY IF EXISTS quexal_cambio_empresa ON storage.objects;
  CREATE POLICY quexal_cambio_empresa ON storage.objects FOR UPDATE TO authenticated
    USING (bucket_id IN ('productos', 'logos', 'reparaciones')
           AND starts_with(name, (SELECT public.mi_empresa_id())::text || '/'))
    WITH CHECK (bucket_id IN ('productos', 'logos', 'reparaciones')
                AND starts_with(name, (SELECT public.mi_empresa_id())::text || '/')
                AND name !~ '(^|/)\.\.(/|$)');
END
$$;
