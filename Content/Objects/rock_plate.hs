<?xml version="1.0" encoding="UTF-8"?>
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-4 -1"/>
      <Point pos="4 -1"/>
      <Point pos="4 1"/>
      <Point pos="-4 1"/>
    </Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Sprites/rock_plate.sprite" pos="0 0" angle="0" gridSize="8 2"/>
  </Sprites>
  <DefaultProperties>
    <Property name="FluidsCollide" value="1"/>
  </DefaultProperties>
</InteractiveObject>
