<?xml version="1.0" encoding="UTF-8"?>
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-2 -1"/>
      <Point pos="2 -1"/>
      <Point pos="2 1"/>
      <Point pos="-2 1"/>
    </Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Sprites/switch_flip.sprite" pos="0 0" angle="0" gridSize="4 2" sizeRefAnim="IDLE"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="switch"/>
    <Property name="FluidsCollide" value="1"/>
    <Property name="SwitchType" value="flip"/>
  </DefaultProperties>
</InteractiveObject>
