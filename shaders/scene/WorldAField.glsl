// Stand-in: World A's field.
