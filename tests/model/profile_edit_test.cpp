// Tests of this part come with it.
