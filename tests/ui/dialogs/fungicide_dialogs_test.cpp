// Tests of these dialogs come with them.
