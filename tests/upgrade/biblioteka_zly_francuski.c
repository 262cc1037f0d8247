/* An upgrade library file whose French language file breaks after its header. */
int aktu_zly_francuski;
