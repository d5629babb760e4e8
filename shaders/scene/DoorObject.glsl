// Stand-in: the door object.
